// Google Benchmark of the aiming engine on the in-memory desktop, per table
// kind: one locate, and one whole aim action (locate, six ghost-ball points,
// pocket choice, cursor placement). The screen is a picture in memory, so the
// capture is a copy of the locate's box from it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ball_art.h"
#include "rules/aim/aim_view.h"
#include "vision/locator.h"
#include "rules/aim/shot_solver.h"
#include "bench_scene.h"

namespace velmora::bench {
namespace {

// A scene with one ball of the kind's radius at a whole-pixel centre (the first
// of tableBalls), the cursor on its centre.
struct OneBall {
    TableKind kind;
    Ball ball;
    Scene scene;
    explicit OneBall(TableKind k) : kind(k), ball(tableBalls(k)[0]), scene(k, emptyTable(k), withBall(k, ball)) {
        scene.desk.cursor = Point{static_cast<int>(ball.x), static_cast<int>(ball.y)};
    }
    static Image withBall(TableKind k, const Ball& b) {
        Image img = emptyTable(k);
        drawCrisp(img, b, KindRadius[k]);
        return img;
    }
};

void BM_LocateBall(benchmark::State& st) {
    OneBall s(static_cast<TableKind>(st.range(0)));
    for (auto _ : st) {
        Point c = locateBall(s.scene.ctx, s.scene.desk.cursor);
        benchmark::DoNotOptimize(c);
    }
    if (!s.scene.state.ballFound) st.SkipWithError("the ball was not found");
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_LocateBall)->DenseRange(1, 4)->ArgName("kind");

void BM_AimAtCursor(benchmark::State& st) {
    OneBall s(static_cast<TableKind>(st.range(0)));
    for (auto _ : st) {
        aimAtCursor(s.scene.ctx);
        benchmark::DoNotOptimize(s.scene.state.aim.pocketIndex);
    }
    if (!s.scene.state.aim.aimActive || s.scene.desk.lastCursor == Point{})
        st.SkipWithError("the aim did not place the cursor");
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_AimAtCursor)->DenseRange(1, 4)->ArgName("kind");

// Ten balls at centres spread over the whole pixel, anti-aliased, the cursor
// on the pixel nearest each centre, in the hotkey mode (no size check): the
// mean cost of a locate over ball positions and edge shapes.
void BM_LocateTableBalls(benchmark::State& st) {
    const auto kind = static_cast<TableKind>(st.range(0));
    const std::vector<Ball> balls = tableBalls(kind);
    Image capture = emptyTable(kind);
    for (const Ball& b : balls) drawAntiAliased(capture, b, KindRadius[kind]);
    Scene scene(kind, emptyTable(kind), capture);
    scene.ui.trigger = TriggerHotkey;
    int found = 0;
    for (auto _ : st) {
        for (const Ball& b : balls) {
            Point c = locateBall(scene.ctx, Point{static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y))});
            benchmark::DoNotOptimize(c);
            found += scene.state.ballFound;
        }
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(balls.size()));
    st.counters["found_share"] = static_cast<double>(found) / (static_cast<double>(st.iterations()) * balls.size());
}
BENCHMARK(BM_LocateTableBalls)->DenseRange(1, 4)->ArgName("kind");


// The locator's core on a box of a game-like picture: a shaded ball alone, and
// the same ball in a cluttered box (the game's aiming line ending at the
// pointer, its ghost-ball ring and a second ball touching it, the cue stick's
// tip beside it), the pointer over the ball's middle. Plain: the chord rules
// alone (secondLook off); then the whole locate on the lone ball (the check
// that keeps the chords' result) and on the cluttered box (the second look).
struct CoreScene {
    TableKind kind;
    Image reference, lone, cluttered;
    std::vector<Point> pointers;
    std::vector<Point> rimPointers;  // a pixel and a half inside the rim, beside what touches the ball
    std::vector<Point> loneCentres;
    explicit CoreScene(TableKind k) : kind(k), reference(emptyTable(k)) {
        lone = reference;
        cluttered = reference;
        const double R = KindRadius[k] + 0.5;
        const double X = 300.3, Y = 200.6;
        paintBall(lone, BallDrawing{X, Y, R, rgb(200, 30, 30), BallLook::Solid, 3});
        // Eight layouts of clutter side by side, one ball each, 120 pixels apart.
        for (int n = 0; n < 8; ++n) {
            const double bx = 100.3 + 75 * n, by = 150.6 + (n % 2) * 150;
            const double a = n * 0.7 + 0.2;
            paintBall(cluttered, BallDrawing{bx, by, R, rgb(200, 30, 30), BallLook::Solid, 3});
            switch (n % 4) {
                case 0: paintRing(cluttered, bx + 2 * R * std::cos(a), by + 2 * R * std::sin(a), R - 0.5, 0xF8F8F8, 1.5); break;
                case 1: paintBall(cluttered, BallDrawing{bx + 2 * R * std::cos(a), by + 2 * R * std::sin(a), R, rgb(240, 200, 20), BallLook::Striped, 9}); break;
                case 2: paintCue(cluttered, bx + (R + 2) * std::cos(a), by + (R + 2) * std::sin(a), bx + 200 * std::cos(a), by + 200 * std::sin(a)); break;
                default: break;
            }
            const Point p{static_cast<int>(std::lround(bx + 2)), static_cast<int>(std::lround(by - 1))};
            // The line from far away to the pointer, over the ball, for every layout.
            paintLine(cluttered, p.x + 150 * std::cos(a + 2), p.y + 150 * std::sin(a + 2), p.x, p.y, 0xF8F8F8, 2.0);
            pointers.push_back(p);
            const double b = a + 0.5;
            rimPointers.push_back(Point{static_cast<int>(std::lround(bx + (R - 1.5) * std::cos(b))),
                                        static_cast<int>(std::lround(by + (R - 1.5) * std::sin(b)))});
        }
    }
    LocateInput input(const Image& box, Point p, bool second) const {
        LocateInput in;
        in.box = &box;
        in.reference = &reference;
        in.start = p;
        in.kindRadius = KindRadius[kind];
        in.band = kindFacts(kind).band;
        in.bandApplies = [] { return true; };
        in.secondLook = second;
        return in;
    }
};

void BM_LocateCorePlain(benchmark::State& st) {
    const CoreScene s(static_cast<TableKind>(st.range(0)));
    const LocateInput in = s.input(s.lone, Point{300, 201}, false);
    for (auto _ : st) benchmark::DoNotOptimize(locateInBox(in));
    if (!locateInBox(in).found) st.SkipWithError("the lone ball was not found");
}
BENCHMARK(BM_LocateCorePlain)->DenseRange(1, 4)->ArgName("kind");

void BM_LocateCoreLoneChecked(benchmark::State& st) {
    const CoreScene s(static_cast<TableKind>(st.range(0)));
    const LocateInput in = s.input(s.lone, Point{300, 201}, true);
    for (auto _ : st) benchmark::DoNotOptimize(locateInBox(in));
    if (!locateInBox(in).found) st.SkipWithError("the lone ball was not found");
}
BENCHMARK(BM_LocateCoreLoneChecked)->DenseRange(1, 4)->ArgName("kind");

// One locate per iteration, going round the eight cluttered balls: from the
// pointer over each ball's middle, and (AtTheRim) from a pixel and a half inside its rim
// beside what touches it.
void secondLookRound(benchmark::State& st, bool atTheRim) {
    const CoreScene s(static_cast<TableKind>(st.range(0)));
    std::vector<LocateInput> ins;
    for (Point p : atTheRim ? s.rimPointers : s.pointers) ins.push_back(s.input(s.cluttered, p, true));
    size_t i = 0;
    int found = 0;
    for (auto _ : st) {
        const LocateResult r = locateInBox(ins[i]);
        found += r.found;
        benchmark::DoNotOptimize(r);
        i = (i + 1) % ins.size();
    }
    st.counters["found_share"] = static_cast<double>(found) / static_cast<double>(st.iterations());
}
void BM_LocateCoreSecondLook(benchmark::State& st) { secondLookRound(st, false); }
BENCHMARK(BM_LocateCoreSecondLook)->DenseRange(1, 4)->ArgName("kind");
void BM_LocateCoreSecondLookAtTheRim(benchmark::State& st) { secondLookRound(st, true); }
BENCHMARK(BM_LocateCoreSecondLookAtTheRim)->DenseRange(1, 4)->ArgName("kind");

// How often a ball under clutter is located exactly as alone: for shaded
// balls of each kind at a fractional centre, from 17 pointers over the ball,
// under the aiming line (12 angles, ending at the pointer), a ghost ring
// touching it (24 sides) or a ball touching it (24 sides), with the second
// look (arg 1) and with the chord rules alone (arg 0). Counted only where the
// ball alone is found; exact: the same centre; near: within a pixel.
void BM_LocateClutterAccuracy(benchmark::State& st) {
    const auto kind = static_cast<TableKind>(st.range(0));
    const bool second = st.range(1) != 0;
    const Image reference = emptyTable(kind);
    const double R = KindRadius[kind] + 0.5, X = 300.3, Y = 200.6;
    Image alone = reference;
    paintBall(alone, BallDrawing{X, Y, R, rgb(200, 30, 30), BallLook::Solid, 3});
    std::vector<Point> pointers{{300, 201}};
    for (double f : {0.33, 0.66})
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.7853981633974483 + f;
            pointers.push_back(Point{static_cast<int>(std::lround(X + f * R * std::cos(a))),
                                     static_cast<int>(std::lround(Y + f * R * std::sin(a)))});
        }
    auto input = [&](const Image& box, Point p, bool look) {
        LocateInput in;
        in.box = &box;
        in.reference = &reference;
        in.start = p;
        in.kindRadius = KindRadius[kind];
        in.band = kindFacts(kind).band;
        in.bandApplies = [] { return true; };
        in.secondLook = look;
        return in;
    };
    int cases = 0, exact = 0, near = 0, found = 0;
    for (auto _ : st) {
        cases = exact = near = found = 0;
        for (int layout = 0; layout < 3; ++layout)
            for (int n = 0; n < (layout == 0 ? 12 : 24); ++n) {
                const double a = n * 3.14159265358979323846 / (layout == 0 ? 6 : 12);
                for (Point p : pointers) {
                    const LocateResult lone = locateInBox(input(alone, p, true));
                    if (!lone.found) continue;
                    Image img = alone;
                    if (layout == 0)
                        paintLine(img, p.x + 160 * std::cos(a), p.y + 160 * std::sin(a), p.x, p.y, 0xF8F8F8, 2.0);
                    else if (layout == 1)
                        paintRing(img, X + 2 * R * std::cos(a), Y + 2 * R * std::sin(a), R - 0.5, 0xF8F8F8, 1.5);
                    else
                        paintBall(img, BallDrawing{X + 2 * R * std::cos(a), Y + 2 * R * std::sin(a), R, rgb(240, 200, 20),
                                                   BallLook::Striped, 9});
                    const LocateResult got = locateInBox(input(img, p, second));
                    ++cases;
                    found += got.found;
                    exact += got.found && got.centre == lone.centre;
                    near += got.found && std::abs(got.centre.x - lone.centre.x) <= 1 && std::abs(got.centre.y - lone.centre.y) <= 1;
                }
            }
    }
    st.counters["cases"] = cases;
    st.counters["found_share"] = cases ? static_cast<double>(found) / cases : 0;
    st.counters["exact_share"] = cases ? static_cast<double>(exact) / cases : 0;
    st.counters["near_share"] = cases ? static_cast<double>(near) / cases : 0;
}
BENCHMARK(BM_LocateClutterAccuracy)->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->ArgNames({"kind", "second"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
