// Learning the empty tables from the live game: when a step may run, when the
// learned picture takes over, saving and loading the models, forgetting one,
// and the settings panel's line.
#include "rules/aim/learning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/reference_pictures.h"
#include "assets/stretch.h"
#include "assets/table_art.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "rules/tracking/game_window.h"

namespace velmora {

namespace {

// Learning looks at the game only when what it sees is the recognised table
// at rest: the probes named the layout at this very tick (a kind chosen by
// hand may be wrong), no aim is under way (the player is about to shoot, and
// the locator owns the moment), and the window holds the whole picture.
bool mayLearn(const Context& ctx) {
    const SharedState& s = ctx.state;
    if (!s.kindRecognised || !isTableKind(s.currentKind) || s.gameWindow.processId == 0) return false;
    if (s.aim.aimActive || s.locating) return false;
    // The saved model is being read, or worked out: what it knows comes first.
    if (ctx.pictures.learning[s.currentKind].loadTicket != 0 || ctx.pictures.learning[s.currentKind].loadedUnknown)
        return false;
    // The kind's pictures are those of the scale the game is shown at (rules/aim/table_pictures.h).
    const int percent = usableScale(s.scalePercent);
    if (usableScale(ctx.pictures.scale[s.currentKind]) != percent) return false;
    const KindFacts facts = kindFactsAt(s.currentKind, percent).facts;
    return s.gameWindow.width >= facts.width && s.gameWindow.height >= facts.height;
}

// The file of a kind's model at the scale its pictures are taken at.
std::string learnedFileOf(const Pictures& pictures, TableKind kind) {
    return kindFactsAt(kind, pictures.scale[kind]).learnedFile;
}

// The y of sample row j (0 .. SampleRows * SamplePhases - 1) of a picture
// `height` pixels high: the rows are spread evenly, and a step reads every
// SamplePhases-th of them, starting at its phase.
int sampleRowY(int j, int height) { return (2 * j + 1) * height / (2 * SampleRows * SamplePhases); }

// Every sample row of a whole copy, as one picture SampleRows * SamplePhases high.
Image sampleOf(const Image& whole, int height) {
    Image sample(whole.width, SampleRows * SamplePhases);
    for (int j = 0; j < sample.height; ++j) {
        const int y = sampleRowY(j, height);
        if (y < whole.height) std::copy(whole.row(y), whole.row(y) + whole.width, sample.row(j));
    }
    return sample;
}

// Copies the sample rows of one phase from the screen; true when they show
// what they showed at the last whole copy. A refused copy sets `refused`.
bool sampleUnchanged(Context& ctx, const TableLearning& learning, int width, int height, int phase, bool& refused) {
    if (learning.sample.width != width || learning.sample.height != SampleRows * SamplePhases) return false;
    const GameWindow& gw = ctx.state.gameWindow;
    std::vector<int> ys(SampleRows);
    for (int i = 0; i < SampleRows; ++i) ys[static_cast<size_t>(i)] = gw.top + sampleRowY(i * SamplePhases + phase, height);
    Image rows;
    if (!ctx.platform.captureScreenRows(gw.left, width, ys, rows)) {
        refused = true;
        return false;
    }
    if (rows.width != width || rows.height != SampleRows) return false;
    for (int i = 0; i < SampleRows; ++i)
        if (!std::equal(rows.row(i), rows.row(i) + width, learning.sample.row(i * SamplePhases + phase))) return false;
    return true;
}

// The windows above the game window, in the system's order (top first), that
// are shown: their rectangles, relative to the game window. Learning never
// counts what they cover: the program's own main window, a chat, a dialog.
struct AboveScan {
    Platform* platform;
    WindowHandle game;
    int left, top;
    bool reached = false;
    std::vector<Box>* hidden;
};

void aboveStep(WindowHandle w, void* context) {
    auto* scan = static_cast<AboveScan*>(context);
    if (scan->reached) return;
    if (w == scan->game) {
        scan->reached = true;
        return;
    }
    if (!scan->platform->windowShown(w)) return;
    const Box r = windowRectInPixels(*scan->platform, w);
    if (r.right <= r.left || r.bottom <= r.top) return;
    scan->hidden->push_back(Box{r.left - scan->left, r.top - scan->top, r.right - scan->left, r.bottom - scan->top});
}

// Pixels of the playing area (model/kinds.h) the rectangles hide.
long long hiddenInPlayingArea(const KindFacts& facts, const std::vector<Box>& hidden, long long& area) {
    const Box playing = playingArea(facts);
    const int x0 = playing.left, x1 = playing.right, y0 = playing.top, y1 = playing.bottom;
    area = static_cast<long long>(x1 - x0) * (y1 - y0);
    long long covered = 0;
    for (int y = y0; y < y1; ++y) {
        // Per row, the union of the intervals.
        std::vector<std::pair<int, int>> spans;
        for (const Box& r : hidden)
            if (y >= r.top && y < r.bottom && r.right > x0 && r.left < x1)
                spans.emplace_back(std::max(r.left, x0), std::min(r.right, x1));
        std::sort(spans.begin(), spans.end());
        int end = x0;
        for (const auto& sp : spans) {
            const int a = std::max(sp.first, end);
            if (sp.second > a) covered += sp.second - a;
            end = std::max(end, sp.second);
        }
    }
    return covered;
}

// Whether the copy shows the layout the probes named: the probe pixels again,
// read from the copy itself, where the scale puts them.
bool showsKind(const Image& capture, TableKind kind, int percent) {
    const ProbePoint probe = scaledProbe(KindProbe, percent);
    if (static_cast<uint32_t>(capture.pixelAt(probe.x, probe.y)) != kindFacts(kind).probeColour) return false;
    const ProbePoint confirm = scaledProbe(PoolEnlargedProbe, percent);
    return kind != PoolEnlarged || static_cast<uint32_t>(capture.pixelAt(confirm.x, confirm.y)) == ColourPoolEnlargedConfirm;
}

// Whether the model is settled and no save of a settled state has landed or
// is under way.
bool settledUnsaved(const TableLearning& learning) {
    return learning.model->settled() && !learning.savedSettled && !(learning.saveTicket != 0 && learning.savingSettled);
}

// Whether the model has captures a save should now take: the first settled
// state, or SaveEvery counted captures.
bool saveDue(const TableLearning& learning) {
    return settledUnsaved(learning) || learning.unsavedCaptures >= SaveEvery;
}

// Hands the model's bytes of this moment to the desktop's writer.
void askSave(Context& ctx, TableKind kind) {
    TableLearning& learning = ctx.pictures.learning[kind];
    learning.savingCaptures = learning.unsavedCaptures;
    learning.savingSettled = learning.model->settled();
    learning.unsavedCaptures = 0;
    learning.saveTicket =
        ctx.platform.writeUserFileLater(learnedFileOf(ctx.pictures, kind).c_str(), learning.model->serialize());
}

void saveIfDue(Context& ctx, TableKind kind) {
    TableLearning& learning = ctx.pictures.learning[kind];
    // One save under way at a time: what is counted meanwhile is asked when it lands.
    if (learning.saveTicket != 0 || !saveDue(learning)) return;
    askSave(ctx, kind);
}

// A rebuild back: the model takes its analysis when no capture was counted
// since it was asked, the learned picture takes the place of the one in use
// once the model is settled (not over a supplied one; pixels the model has not
// settled keep the colour of the picture in use when it was asked), and a
// save is asked if one is due. A rebuild of older counts is dropped, and one of the counts as
// they now stand is asked.
void askRebuild(Context& ctx, TableKind kind);

void useRebuild(Context& ctx, TableKind kind) {
    Pictures& pictures = ctx.pictures;
    TableLearning& learning = pictures.learning[kind];
    // Never under a locate that let messages run: it reads the picture in place.
    learning.rebuildLanded = ctx.state.locating;
    if (learning.rebuildLanded) return;
    const std::shared_ptr<TableLearner::Rebuild> done = std::move(learning.rebuild);
    learning.rebuild.reset();
    if (!learning.model || !done) return;
    if (learning.model->useRebuild(*done)) {
        learning.rebuildAgain = false;
        if (learning.loadedUnknown) {
            // A settled model read from its file counts as saved settled.
            learning.loadedUnknown = false;
        learning.rebuildLanded = false;
            learning.savedSettled = learning.model->settled();
        }
        if (learning.model->settled() && pictures.source[kind] != PictureSource::Supplied) {
            pictures.reference[kind] = done->picture();
            pictures.source[kind] = PictureSource::Learned;
        }
        saveIfDue(ctx, kind);
    }
    if (learning.rebuildAgain) {
        learning.rebuildAgain = false;
        askRebuild(ctx, kind);
    }
}

// The analysis of the model's counts and its learned picture over the one in
// use, worked out by the desktop's writer (a copy of both is handed over);
// one at a time per kind.
void askRebuild(Context& ctx, TableKind kind) {
    Pictures& pictures = ctx.pictures;
    TableLearning& learning = pictures.learning[kind];
    if (learning.rebuildTicket != 0) {
        learning.rebuildAgain = true;
        return;
    }
    // A rebuild back and not yet taken is of older counts than this one.
    learning.rebuildLanded = false;
    // A supplied picture is never replaced: no learned picture is needed.
    const bool supplied = pictures.source[kind] == PictureSource::Supplied;
    learning.rebuild = learning.model->rebuild(supplied ? Image() : pictures.reference[kind]);
    const std::shared_ptr<TableLearner::Rebuild> job = learning.rebuild;
    learning.rebuildTicket = ctx.platform.runLater([job] { job->run(); });
    // Done at once, within the call: taken now.
    if (learning.rebuildTicket == 0) useRebuild(ctx, kind);
}

}  // namespace

void loadReferencePictures(Context& ctx) {
    for (int k = FirstKind; k <= LastKind; ++k) {
        const auto kind = static_cast<TableKind>(k);
        std::vector<uint8_t> bmp, png;
        const bool bmpPresent = ctx.platform.readProgramFile(kindFacts(kind).pictureFile, bmp);
        const bool pngPresent = ctx.platform.readProgramFile(referencePngFileName(kind).c_str(), png);
        SuppliedPicture found =
            chooseSuppliedPicture(kind, bmpPresent ? &bmp : nullptr, pngPresent ? &png : nullptr);
        const std::string& message = found.message;
        Pictures& pictures = ctx.pictures;
        pictures.supplied[k] = std::move(found.picture);
        pictures.suppliedFile[k] = found.file;
        // A file that was taken is the player's picture at the scale its size
        // names (learning never replaces it there). Start-up takes the game's
        // own size; the tracking tick moves to the scale it finds.
        const bool serves = suppliedPictureFits(kind, pictures.supplied[k], NativeScale);
        pictures.reference[k] = serves ? pictures.supplied[k] : renderEmptyTable(kind);
        pictures.source[k] = serves ? PictureSource::Supplied : PictureSource::BuiltIn;
        if (!message.empty())
            ctx.platform.messageBox(message, text::PictureRefusedTitle, MessageIcon::Exclamation, MessageButtons::Ok);
    }
}


namespace {

// A saved model's bytes, read: used as loadLearnedTable describes.
void useSavedModel(Context& ctx, TableKind kind, std::vector<uint8_t> bytes) {
    auto model = std::make_unique<TableLearner>(kind, ctx.pictures.scale[kind]);
    std::string error;
    if (!TableLearner::deserialize(bytes.data(), bytes.size(), *model, error)) {
        // Kept aside before the next save replaces it: it may be another
        // version's work, and it is the player's.
        ctx.platform.writeUserFileLater((learnedFileOf(ctx.pictures, kind) + RefusedSuffix).c_str(), std::move(bytes));
        ctx.pictures.learning[kind].fileRefused = true;
        return;
    }

    TableLearning& learning = ctx.pictures.learning[kind];
    learning.model = std::move(model);
    learning.unsavedCaptures = 0;
    // Whether it is settled, and its picture, are the rebuild's (a file of
    // 2.4 MB is some 15 ms of analysis: never on the message loop).
    learning.savedSettled = false;
    learning.loadedUnknown = true;
    learning.rebuildTicket = 0;
    learning.rebuild.reset();
    learning.rebuildAgain = false;
    learning.model->holdAnalysis();
    askRebuild(ctx, kind);
}

}  // namespace

void loadLearnedTable(Context& ctx, TableKind kind) {
    if (!isTableKind(kind)) return;
    std::vector<uint8_t> bytes;
    if (!ctx.platform.readUserFile(learnedFileOf(ctx.pictures, kind).c_str(), bytes)) return;
    useSavedModel(ctx, kind, std::move(bytes));
}

void askLearnedTable(Context& ctx, TableKind kind) {
    if (!isTableKind(kind)) return;
    ctx.pictures.learning[kind].loadTicket = ctx.platform.readUserFileLater(learnedFileOf(ctx.pictures, kind).c_str());
}

void learnedTableRead(Context& ctx, uint64_t ticket, bool read, const std::vector<uint8_t>& bytes) {
    if (ticket == 0) return;
    for (int k = FirstKind; k <= LastKind; ++k) {
        TableLearning& learning = ctx.pictures.learning[k];
        if (learning.loadTicket != ticket) continue;
        learning.loadTicket = 0;
        if (read) useSavedModel(ctx, static_cast<TableKind>(k), bytes);
        if (k == ctx.state.currentKind) ctx.ui.setLearningStatus(learningStatusText(ctx));
        return;
    }
}

void learnedPictureRebuilt(Context& ctx, uint64_t ticket) {
    if (ticket == 0) return;
    for (int k = FirstKind; k <= LastKind; ++k) {
        TableLearning& learning = ctx.pictures.learning[k];
        if (learning.rebuildTicket != ticket) continue;
        learning.rebuildTicket = 0;
        useRebuild(ctx, static_cast<TableKind>(k));
        if (k == ctx.state.currentKind) ctx.ui.setLearningStatus(learningStatusText(ctx));
        return;
    }
}

void saveUnsavedCaptures(Context& ctx, TableKind kind) {
    if (!isTableKind(kind)) return;
    TableLearning& learning = ctx.pictures.learning[kind];
    // A save under way holds older bytes: this one lands after it.
    if (!learning.model || learning.unsavedCaptures == 0) return;
    askSave(ctx, kind);
}

void learnedTableWritten(Context& ctx, uint64_t ticket, bool written) {
    if (ticket == 0) return;
    for (int k = FirstKind; k <= LastKind; ++k) {
        TableLearning& learning = ctx.pictures.learning[k];
        if (learning.saveTicket != ticket) continue;
        learning.saveTicket = 0;
        if (written) {
            learning.fileRefused = false;
            if (learning.savingSettled) learning.savedSettled = true;
        } else if (learning.unsavedCaptures <= std::numeric_limits<int>::max() - learning.savingCaptures) {
            // Counted again, so the next counted capture retries; a disk that
            // refuses is not asked again at once.
            learning.unsavedCaptures += learning.savingCaptures;
        }
        learning.savingCaptures = 0;
        if (written && learning.model && saveDue(learning)) askSave(ctx, static_cast<TableKind>(k));
        if (k == ctx.state.currentKind) ctx.ui.setLearningStatus(learningStatusText(ctx));
        return;
    }
}

bool finishLearnedTableSaves(Context& ctx) {
    for (int k = FirstKind; k <= LastKind; ++k) {
        const TableLearning& learning = ctx.pictures.learning[k];
        if (!learning.model) continue;
        // The writer lands writes in order: a save under way is overtaken by this one.
        if (learning.unsavedCaptures > 0 || settledUnsaved(learning))
            askSave(ctx, static_cast<TableKind>(k));
    }
    return ctx.platform.finishUserFileWrites(ShutdownSaveWaitMs);
}

void loadLearnedTables(Context& ctx) {
    for (int k = FirstKind; k <= LastKind; ++k) loadLearnedTable(ctx, static_cast<TableKind>(k));
}

bool learnFromScreen(Context& ctx) {
    const TableKind kind = ctx.state.currentKind;
    if (!mayLearn(ctx)) {
        // The table out of sight (the game closed or minimised, its layout not
        // recognised) is told; an aim under way, or a kind the player chose by
        // hand, is no pause.
        if (isTableKind(kind) && !ctx.state.kindRecognised &&
            (ctx.state.gameWindow.processId == 0 || ctx.ui.comboSelection() < 0))
            ctx.pictures.learning[kind].pause = LearningPause::NotShown;
        return false;
    }
    TableLearning& learning = ctx.pictures.learning[kind];
    const GameWindow& gw = ctx.state.gameWindow;
    const int percent = ctx.pictures.scale[kind];
    // A copy refused for our marks in the way (Platform::captureScreen): the
    // step runs again, as it was, once they are off.
    const int restedBefore = learning.restedSteps, quietBefore = learning.quietSteps,
              changedBefore = learning.changedSteps;
    bool refused = false;
    const auto deferStep = [&] {
        learning.restedSteps = restedBefore;
        learning.quietSteps = quietBefore;
        learning.changedSteps = changedBefore;
        ctx.state.deferred.learning = true;
        return false;
    };

    // Rows that went round unchanged rest (learning.h): under Wine a read of
    // them is a dozen trips to the window server and the X server.
    const bool resting = learning.pause == LearningPause::None && learning.quietSteps >= SamplePhases;
    if (learning.model && resting && ++learning.restedSteps % RestEvery != 0) return false;

    // The sample rows first: while they show no change nothing else is looked
    // at, not even the window list. A paused step looks at the whole table
    // again every QuietCopyEvery steps all the same: what paused it (windows
    // above the table, a move, another layout) may be over without any row
    // showing it.
    const int phase = learning.quietSteps % SamplePhases;
    if (learning.model &&
        sampleUnchanged(ctx, learning, learning.model->width(), learning.model->height(), phase, refused)) {
        ++learning.quietSteps;
        if (learning.pause == LearningPause::None || learning.quietSteps % QuietCopyEvery != 0) return false;
    }
    if (refused) return deferStep();
    learning.quietSteps = 0;
    learning.restedSteps = 0;

    // What windows above the game hide is not counted; when they hide most of
    // the table, nothing is.
    std::vector<Box> hidden;
    const WindowHandle game = ctx.platform.findGameWindow();
    AboveScan scan{&ctx.platform, game, gw.left, gw.top, false, &hidden};
    ctx.platform.enumTopLevelWindows(&aboveStep, &scan);
    long long area = 0;
    if (hiddenInPlayingArea(kindFactsAt(kind, percent).facts, hidden, area) * 2 > area) {
        learning.pause = LearningPause::Covered;
        return false;
    }

    // A settled model counts the first changed moment and then every
    // SettledCopyEvery-th only, unless this one would show some of what
    // windows have kept from view.
    if (learning.model && learning.pause == LearningPause::None && learning.model->settled() &&
        !learning.model->wouldSeeUnseen(hidden) && learning.changedSteps++ % SettledCopyEvery != 0)
        return false;

    if (!learning.model) learning.model = std::make_unique<TableLearner>(kind, percent);
    TableLearner& model = *learning.model;

    // Only the picture's own rectangle: the rest of the window is never compared.
    if (!ctx.platform.captureScreen(gw.left, gw.top, model.width(), model.height(), ctx.pictures.learningCapture))
        return deferStep();
    learning.sample = sampleOf(ctx.pictures.learningCapture, model.height());
    // The window moved, or the game changed its layout, since the tick looked:
    // the copy is not the recognised table in its place.
    const Box now = windowRectInPixels(ctx.platform, game);
    if (now.left != gw.left || now.top != gw.top) {
        learning.pause = LearningPause::Moved;
        return false;
    }
    if (!showsKind(ctx.pictures.learningCapture, kind, percent)) {
        learning.pause = LearningPause::OtherLayout;
        return false;
    }
    learning.pause = LearningPause::None;
    // The analysis of the new counts and the learned picture are worked out
    // away from the message loop; until they are back the model answers from
    // the analysis it had.
    if (!model.addCaptureLater(ctx.pictures.learningCapture, hidden)) return false;

    if (learning.unsavedCaptures < std::numeric_limits<int>::max()) ++learning.unsavedCaptures;
    askRebuild(ctx, kind);
    // A rebuild under way asks the save when it lands; SaveEvery captures are due now.
    if (learning.rebuildTicket != 0) saveIfDue(ctx, kind);
    return true;
}

namespace {

const char* pauseNote(const TableLearning& learning) {
    switch (learning.pause) {
        case LearningPause::Covered: return text::PicturePausedCovered;
        case LearningPause::Moved: return text::PicturePausedMoved;
        case LearningPause::OtherLayout: return text::PicturePausedLayout;
        case LearningPause::NotShown: return text::PicturePausedNotShown;
        case LearningPause::None: break;
    }
    return learning.fileRefused ? text::PictureFileRefused : "";
}

std::string learningLine(const Context& ctx, TableKind kind) {
    const Pictures& pictures = ctx.pictures;
    const TableLearner* model = pictures.learning[kind].model.get();
    if (model == nullptr) return text::PictureBuiltIn;
    const std::string captures = std::to_string(model->acceptedCaptures());
    if (pictures.source[kind] == PictureSource::Learned) return text::PictureLearned + captures + text::PictureTimes;
    // Learning needs enough distinct moments and then a settled cloth; each is
    // half the way. Never 100% while the built-in picture is in use.
    const double moments =
        std::min(1.0, static_cast<double>(model->acceptedCaptures()) / TableLearner::MinCaptures);
    const double cloth = std::min(1.0, model->settledFraction() * 1000.0 / TableLearner::SettledPerMille);
    const int percent = std::min(99, static_cast<int>(std::floor(50.0 * moments + 50.0 * cloth)));
    return text::PictureLearning + std::to_string(percent) + "%，" + captures + text::PictureTimes;
}

}  // namespace

std::string learningStatusText(const Context& ctx) {
    const TableKind kind = ctx.state.currentKind;
    if (!isTableKind(kind)) return text::PictureNoKind;
    const Pictures& pictures = ctx.pictures;
    if (pictures.source[kind] == PictureSource::Supplied)
        return std::string(text::PictureSupplied) +
               (pictures.suppliedFile[kind].empty() ? std::string(referencePictureFileName(kind))
                                                    : pictures.suppliedFile[kind]) +
               "）";
    return learningLine(ctx, kind) + pauseNote(pictures.learning[kind]);
}

void learningTick(Context& ctx) {
    // Rebuilds that came back while a locate ran.
    for (int k = FirstKind; k <= LastKind; ++k)
        if (ctx.pictures.learning[k].rebuildLanded) useRebuild(ctx, static_cast<TableKind>(k));
    learnFromScreen(ctx);
    ctx.ui.setLearningStatus(learningStatusText(ctx));
}

void forgetLearnedTable(Context& ctx) {
    const TableKind kind = ctx.state.currentKind;
    if (isTableKind(kind)) {
        Pictures& pictures = ctx.pictures;
        TableLearning& learning = pictures.learning[kind];
        learning.model.reset();
        learning.unsavedCaptures = 0;
        learning.sample = Image();
        learning.quietSteps = 0;
        learning.restedSteps = 0;
        learning.changedSteps = 0;
        learning.savedSettled = false;
        // A save under way lands before the removal; its end concerns no model.
        learning.saveTicket = 0;
        learning.savingCaptures = 0;
        learning.savingSettled = false;
        // A rebuild under way concerns no model either.
        learning.rebuildTicket = 0;
        learning.rebuild.reset();
        learning.rebuildAgain = false;
        learning.loadedUnknown = false;
        learning.pause = LearningPause::None;
        learning.fileRefused = false;
        ctx.platform.removeUserFile(learnedFileOf(pictures, kind).c_str());
        if (pictures.source[kind] == PictureSource::Learned) {
            pictures.reference[kind] = renderEmptyTableAt(kind, pictures.scale[kind]);
            pictures.source[kind] = PictureSource::BuiltIn;
        }
    }
    ctx.ui.setLearningStatus(learningStatusText(ctx));
}

}  // namespace velmora
