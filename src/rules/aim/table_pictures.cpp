// Swapping a kind's pictures and learning model when its display scale changes.
#include "rules/aim/table_pictures.h"

#include "assets/reference_pictures.h"
#include "assets/stretch.h"
#include "model/kinds.h"
#include "rules/aim/learning.h"

namespace velmora {

void usePicturesAtScale(Context& ctx, TableKind kind, int percent) {
    if (!isTableKind(kind)) return;
    Pictures& pictures = ctx.pictures;
    percent = usableScale(percent);
    if (usableScale(pictures.scale[kind]) == percent) return;

    saveUnsavedCaptures(ctx, kind);
    pictures.learning[kind] = TableLearning{};
    pictures.scale[kind] = static_cast<int16_t>(percent);
    if (suppliedPictureFits(kind, pictures.supplied[kind], percent)) {
        pictures.reference[kind] = pictures.supplied[kind];
        pictures.source[kind] = PictureSource::Supplied;
    } else {
        pictures.reference[kind] = renderEmptyTableAt(kind, percent);
        pictures.source[kind] = PictureSource::BuiltIn;
    }
    // Read by the desktop's writer: a file of 2.4 MB on a slow disk has no
    // place in a tick.
    askLearnedTable(ctx, kind);
}

void followDisplayScale(Context& ctx) {
    const SharedState& s = ctx.state;
    if (s.locating || !isTableKind(s.currentKind)) return;
    usePicturesAtScale(ctx, s.currentKind, s.scalePercent);
}

}  // namespace velmora
