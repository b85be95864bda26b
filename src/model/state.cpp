// The one writer of the layout and the display scale in the shared state.
#include "model/state.h"

namespace velmora {

void setKindAndScale(SharedState& s, TableKind kind, int percent) {
    s.currentKind = kind;
    s.scalePercent = static_cast<int16_t>(percent);
    s.kindAtScale = kindFactsAt(kind, percent);
    // The pocket table's radius is set once at start, before any layout.
    s.kindRadius = isTableKind(kind) ? scaledLength(s.geometry.ballRadius[kind], percent) : 0.0f;
}

}  // namespace velmora
