// Cost of learning the empty table: one capture counted, one capture refused
// as the same moment, the learned picture after a new capture (analysis
// included) and from the cached analysis, and the saved form. The model's
// size is reported as counters. Last, the whole learning step of a tracking
// tick as the program runs it, with the screen capture replaced by a copy of
// a prepared frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/aim/learning.h"
#include "vision/table_learner.h"
#include "fake/fake_desktop.h"
#include "model/kinds.h"

namespace velmora {
namespace {

constexpr double Radius[5] = {0.0, 10.2, 13.2, 12.6, 16.0};

uint64_t mixBits(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Captures of a game window of the given size showing the kind's table:
// textured cloth inside the pocket rectangle, a textured frame around it with
// the kind's probe colours and twelve balls in different places in every frame.
std::vector<Image> scenes(TableKind kind, int w, int h, int count) {
    const int x0 = kindFacts(kind).pocketX[1], x1 = kindFacts(kind).pocketX[3];
    const int y0 = kindFacts(kind).pocketY[2], y1 = kindFacts(kind).pocketY[5];
    Image base(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint64_t n = mixBits((static_cast<uint64_t>(y) << 32) ^ static_cast<uint64_t>(x));
            const bool cloth = x > x0 && x < x1 && y > y0 && y < y1;
            const uint32_t c = cloth ? rgb(30, 128, 52) : rgb(110, 70, 40);
            base.set(x, y, c + static_cast<uint32_t>(n % 4) + (static_cast<uint32_t>((n >> 8) % 4) << 8));
        }
    }
    // The probe pixels name the kind, as in the game's window.
    base.set(KindProbe.x, KindProbe.y, kindFacts(kind).probeColour);
    if (kind == PoolEnlarged) base.set(PoolEnlargedProbe.x, PoolEnlargedProbe.y, ColourPoolEnlargedConfirm);
    const double r = Radius[kind];
    std::vector<Image> out;
    uint64_t seed = 1;
    for (int i = 0; i < count; ++i) {
        Image img = base;
        for (int b = 0; b < 12; ++b) {
            const double cx = x0 + 2 * r + static_cast<double>(mixBits(++seed) % static_cast<uint64_t>(x1 - x0 - 4 * r));
            const double cy = y0 + 2 * r + static_cast<double>(mixBits(++seed) % static_cast<uint64_t>(y1 - y0 - 4 * r));
            const uint32_t colour = static_cast<uint32_t>(mixBits(++seed)) & 0xFFFFFF;
            for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
                for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
                    if (std::hypot(x - cx, y - cy) <= r) img.set(x, y, colour);
        }
        out.push_back(std::move(img));
    }
    return out;
}

void reportModel(benchmark::State& state, const TableLearner& learner) {
    const double pixels = static_cast<double>(learner.width()) * learner.height();
    state.counters["model_bytes"] = static_cast<double>(learner.memoryBytes());
    state.counters["bytes_per_pixel"] = static_cast<double>(learner.memoryBytes()) / pixels;
}

// args: kind, capture width, capture height
void BM_AddCapture(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const std::vector<Image> frames = scenes(kind, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), 16);
    TableLearner learner(kind);
    size_t i = 0;
    int64_t counted = 0;
    for (auto _ : state) {
        counted += learner.addCapture(frames[i++ % frames.size()]) ? 1 : 0;
    }
    if (counted != state.iterations()) state.SkipWithError("a capture was not counted");
    state.SetItemsProcessed(state.iterations() * learner.width() * learner.height());
    reportModel(state, learner);
}
BENCHMARK(BM_AddCapture)->Args({SnookerOriginal, 800, 600})->Args({PoolEnlarged, 1024, 768})->Unit(benchmark::kMillisecond);

// The same capture again: the whole playing area is compared and nothing counted.
void BM_AddCaptureSameMoment(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const std::vector<Image> frames = scenes(kind, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), 1);
    TableLearner learner(kind);
    learner.addCapture(frames[0]);
    for (auto _ : state) {
        if (learner.addCapture(frames[0])) state.SkipWithError("the same moment was counted");
    }
    reportModel(state, learner);
}
BENCHMARK(BM_AddCaptureSameMoment)->Args({SnookerOriginal, 800, 600})->Args({PoolEnlarged, 1024, 768})->Unit(benchmark::kMillisecond);

// The learned picture right after a new capture: the analysis (cloth colour,
// resting balls, settled pixels) plus the picture. The capture is not timed.
void BM_LearnedPictureAfterCapture(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const std::vector<Image> frames = scenes(kind, kindFacts(kind).width, kindFacts(kind).height, 16);
    TableLearner learner(kind);
    for (const Image& f : frames) learner.addCapture(f);
    const Image fallback(learner.width(), learner.height(), 0xFF00FF);
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        learner.addCapture(frames[i++ % frames.size()]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(learner.learnedPicture(fallback));
    }
    state.counters["settled_fraction"] = learner.settledFraction();
    reportModel(state, learner);
}
BENCHMARK(BM_LearnedPictureAfterCapture)->Arg(SnookerOriginal)->Arg(PoolEnlarged)->Unit(benchmark::kMillisecond);

// The learned picture again with no capture in between: the analysis is cached.
void BM_LearnedPictureCached(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const std::vector<Image> frames = scenes(kind, kindFacts(kind).width, kindFacts(kind).height, 16);
    TableLearner learner(kind);
    for (const Image& f : frames) learner.addCapture(f);
    const Image fallback(learner.width(), learner.height(), 0xFF00FF);
    for (auto _ : state) benchmark::DoNotOptimize(learner.learnedPicture(fallback));
    reportModel(state, learner);
}
BENCHMARK(BM_LearnedPictureCached)->Arg(SnookerOriginal)->Arg(PoolEnlarged)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoad(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const std::vector<Image> frames = scenes(kind, kindFacts(kind).width, kindFacts(kind).height, 12);
    TableLearner learner(kind);
    for (const Image& f : frames) learner.addCapture(f);
    TableLearner restored(kind);
    size_t saved = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = learner.serialize();
        std::string error;
        if (!TableLearner::deserialize(bytes.data(), bytes.size(), restored, error)) state.SkipWithError(error.c_str());
        saved = bytes.size();
    }
    state.counters["saved_bytes"] = static_cast<double>(saved);
    reportModel(state, learner);
}
BENCHMARK(BM_SaveAndLoad)->Arg(SnookerOriginal)->Arg(PoolEnlarged)->Unit(benchmark::kMillisecond);

// The desktop for the learning step: the capture hands out the next prepared
// frame (a plain copy, timed on its own by BM_FrameCopy), the user files live
// in memory and the cursor is never touched.
class FrameDesktop : public FakeDesktop {
public:
    explicit FrameDesktop(std::vector<Image> frames) : FakeDesktop(1, 1), frames_(std::move(frames)) {}
    // The asked rectangle of the next frame (a whole copy moves on to the
    // frame after; a copy of a few rows, as the learning step's check for an
    // unchanged table takes, reads the frame the next whole copy will show).
    bool captureScreen(int left, int top, int w, int h, Image& into) override {
        const bool whole = left == 0 && top == 0 && w == frames_.front().width && h == frames_.front().height;
        const Image& f = frames_[(whole ? next_++ : next_) % frames_.size()];
        if (into.width != w || into.height != h) into = Image(std::max(w, 0), std::max(h, 0));
        for (int y = 0; y < into.height; ++y) {
            for (int x = 0; x < into.width; ++x) {
                const int32_t c = f.pixelAt(left + x, top + y);
                into.row(y)[x] = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
            }
        }
        return true;
    }
    bool writeUserFile(const char* name, const std::vector<uint8_t>& bytes) override {
        savedBytes = bytes.size();
        ++saves;
        return FakeDesktop::writeUserFile(name, bytes);
    }
    size_t savedBytes = 0;
    int64_t saves = 0;

private:
    std::vector<Image> frames_;
    size_t next_ = 0;
};

// One learning step at the end of a tracking tick, at rest between shots, on
// a new moment each time: the capture counted, the model analysed, the learned
// picture put in place and, every SaveEvery steps, the model saved. Arg 1 is
// the learned picture in use (the steady state); arg 0 a supplied picture in
// use, so the step learns and saves but never builds a picture. Arg 2 set:
// the rebuild is handed to the writer (Platform::runLater) and run after the
// step, untimed, as the program's writer runs it off the message loop.
void BM_LearningStep(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    const bool learnedInUse = state.range(1) != 0;
    const bool elsewhere = state.range(2) != 0;
    FrameDesktop desk(scenes(kind, kindFacts(kind).width, kindFacts(kind).height, 17));
    FakeMainWindow ui;
    SharedState shared;
    Pictures pictures;
    Context ctx{shared, desk, ui, pictures};
    setKindAndScale(shared, kind, shared.scalePercent);
    shared.kindRecognised = true;
    shared.gameWindow = GameWindow{1, 0, 0, static_cast<int16_t>(kindFacts(kind).width),
                                   static_cast<int16_t>(kindFacts(kind).height)};
    pictures.reference[kind] = Image(kindFacts(kind).width, kindFacts(kind).height, 0xFF00FF);
    pictures.source[kind] = learnedInUse ? PictureSource::BuiltIn : PictureSource::Supplied;

    // Learn until settled, outside the timing.
    // The ends of saves come between steps, as through the message loop.
    const auto handOn = [&] {
        for (const auto& e : desk.takeFileEvents()) learnedTableWritten(ctx, e.ticket, e.written);
        for (uint64_t ticket : desk.runWork()) learnedPictureRebuilt(ctx, ticket);
    };
    for (int i = 0; i < 40 && !(pictures.learning[kind].model && pictures.learning[kind].model->settled()); ++i) {
        learnFromScreen(ctx);
        handOn();
    }
    if (!pictures.learning[kind].model || !pictures.learning[kind].model->settled()) {
        state.SkipWithError("the model did not settle");
        return;
    }
    const int64_t savesBefore = desk.saves;
    int64_t counted = 0;
    desk.workLater = elsewhere;
    for (auto _ : state) {
        // Every step a counted one: a settled model counts one changed moment
        // in SettledCopyEvery, and the others cost the sample rows only.
        pictures.learning[kind].changedSteps = 0;
        counted += learnFromScreen(ctx) ? 1 : 0;
        state.PauseTiming();
        handOn();
        state.ResumeTiming();
    }
    if (counted != state.iterations()) state.SkipWithError("a step was not counted");
    if (learnedInUse != (pictures.source[kind] == PictureSource::Learned)) state.SkipWithError("wrong picture in use");

    const TableLearner& model = *pictures.learning[kind].model;
    state.counters["saves"] = static_cast<double>(desk.saves - savesBefore);
    state.counters["saved_bytes"] = static_cast<double>(desk.savedBytes);
    state.counters["model_bytes"] = static_cast<double>(model.memoryBytes());
    // What learning keeps besides the model: its own capture of the window.
    state.counters["capture_bytes"] = static_cast<double>(pictures.learningCapture.pixels.capacity() * sizeof(uint32_t));
}
BENCHMARK(BM_LearningStep)
    ->Args({SnookerOriginal, 1, 0})
    ->Args({PoolEnlarged, 1, 0})
    ->Args({SnookerOriginal, 0, 0})
    ->Args({PoolEnlarged, 0, 0})
    ->Args({SnookerOriginal, 1, 1})
    ->Args({PoolEnlarged, 1, 1})
    ->ArgNames({"kind", "learned_in_use", "rebuilt_elsewhere"})
    ->Unit(benchmark::kMillisecond);

// The stand-in for the capture inside BM_LearningStep, to subtract from it.
void BM_FrameCopy(benchmark::State& state) {
    const auto kind = static_cast<TableKind>(state.range(0));
    FrameDesktop desk(scenes(kind, kindFacts(kind).width, kindFacts(kind).height, 2));
    Image into;
    for (auto _ : state) {
        desk.captureScreen(0, 0, kindFacts(kind).width, kindFacts(kind).height, into);
        benchmark::DoNotOptimize(into.pixels.data());
    }
}
BENCHMARK(BM_FrameCopy)->Arg(SnookerOriginal)->Arg(PoolEnlarged)->ArgName("kind")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
