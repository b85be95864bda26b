// Google Benchmark of the whole-table scan that the whole-table choices add to
// an aim: every ball on the cloth found and the cue ball told apart, on a
// table of 16 anti-aliased balls and a cue stick, per table kind; and the
// whole aim action with every whole-table choice on, beside the plain one
// (BM_AimAtCursor in core_bench.cpp). The capture is the scene's picture, as
// in the other benchmarks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench_scene.h"
#include "geometry/shot_search.h"
#include "rules/aim/aim_plan.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/shot_solver.h"

namespace velmora::bench {
namespace {

// Sixteen balls over the cloth on a 4 x 4 grid with fractional centres, the
// first one white (the cue ball), and a cue stick lying on the cloth.
struct FullTable {
    TableKind kind;
    std::vector<Ball> balls;
    Scene scene;
    explicit FullTable(TableKind k) : kind(k), balls(layout(k)), scene(k, emptyTable(k), paint(k, balls)) {
        for (int i = 0; i < TableOptionCount; ++i) scene.ui.table[i] = true;
        const Ball& target = balls[5];
        scene.desk.cursor = Point{static_cast<int>(std::lround(target.x)), static_cast<int>(std::lround(target.y))};
        scene.state.markRadius = KindRadius[k];
        scene.ui.trigger = TriggerHotkey;
    }
    static std::vector<Ball> layout(TableKind k) {
        const KindFacts& f = kindFacts(k);
        const double x0 = f.pocketX[1] + 70, x1 = f.pocketX[3] - 70;
        const double y0 = f.pocketY[1] + 50, y1 = f.pocketY[4] - 50;
        std::vector<Ball> out;
        for (int i = 0; i < 16; ++i) {
            const double x = x0 + (x1 - x0) * (i % 4 + 0.5) / 4 + 0.1 * (i % 7);
            const double y = y0 + (y1 - y0) * (i / 4 + 0.5) / 4 + 0.13 * (i % 5);
            out.push_back(Ball{x, y, i == 0 ? rgb(250, 250, 250) : ballColours()[1 + static_cast<size_t>(i) % 9]});
        }
        return out;
    }
    static Image paint(TableKind k, const std::vector<Ball>& balls) {
        Image img = emptyTable(k);
        for (const Ball& b : balls) drawAntiAliased(img, b, KindRadius[k]);
        const KindFacts& f = kindFacts(k);
        for (int y = f.pocketY[1] + 30; y < f.pocketY[1] + 38; ++y)
            for (int x = f.pocketX[1] + 40; x < f.pocketX[1] + 300; ++x) img.set(x, y, rgb(190, 150, 90));
        return img;
    }
};

void BM_TableScan(benchmark::State& st) {
    FullTable t(static_cast<TableKind>(st.range(0)));
    const Ball& target = t.balls[5];
    for (auto _ : st) {
        scanTable(t.scene.ctx, static_cast<int>(std::lround(target.x)), static_cast<int>(std::lround(target.y)));
        benchmark::DoNotOptimize(t.scene.state.balls.count);
    }
    const TableBalls& found = t.scene.state.balls;
    if (found.count != 16) st.SkipWithError("not every ball was found");
    if (found.cue < 0 || std::abs(found.x[found.cue] - t.balls[0].x) > 1 || std::abs(found.y[found.cue] - t.balls[0].y) > 1)
        st.SkipWithError("the cue ball was missed");
    st.counters["balls"] = found.count;
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_TableScan)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

void BM_AimWithTableChoices(benchmark::State& st) {
    FullTable t(static_cast<TableKind>(st.range(0)));
    for (auto _ : st) {
        aimAtCursor(t.scene.ctx);
        benchmark::DoNotOptimize(t.scene.state.aim.pocketIndex);
    }
    if (!t.scene.state.aim.aimActive || !t.scene.state.balls.scanned) st.SkipWithError("the aim did not scan the table");
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_AimWithTableChoices)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

// The shots found on the table, planned from one scan of the 16 balls: the
// kicks to the nearest pocket's ghost-ball point (every order of one to three
// cushions traced, the windows measured), the combinations (every other ball
// into every pocket), the easiest pots from the cue ball, and a whole plan
// with every choice on. Each runs in full whether or not the aim would need it.
struct PlannedTable {
    FullTable t;
    ShotInput in;
    explicit PlannedTable(TableKind k) : t(k) {
        const Ball& target = t.balls[5];
        const int tx = static_cast<int>(std::lround(target.x)), ty = static_cast<int>(std::lround(target.y));
        scanTable(t.scene.ctx, tx, ty);
        t.scene.state.aim.targetX = tx;
        t.scene.state.aim.targetY = ty;
        AimSettings settings;
        for (int i = 0; i < TableOptionCount; ++i) settings.table[static_cast<size_t>(i)] = true;
        in = shotInputOf(t.scene.ctx, settings);
    }
    Spot ball(int i) const { return Spot{static_cast<double>(in.balls.x[i]), static_cast<double>(in.balls.y[i])}; }
    bool isTarget(int i) const {
        return std::hypot(in.balls.x[i] - in.targetX, in.balls.y[i] - in.targetY) < static_cast<double>(in.radius);
    }
    std::array<Spot, PocketCount> pockets() const {
        std::array<Spot, PocketCount> p{};
        for (size_t k = 0; k < PocketCount; ++k)
            p[k] = Spot{static_cast<double>(in.pocketX[k + 1]), static_cast<double>(in.pocketY[k + 1])};
        return p;
    }
};

void BM_FindKicks(benchmark::State& st) {
    PlannedTable p(static_cast<TableKind>(st.range(0)));
    const PotCheck pot = potCheckOf(p.in, 1);
    KickInput k;
    k.cue = p.ball(p.in.balls.cue);
    k.target = Spot{static_cast<double>(p.in.targetX), static_cast<double>(p.in.targetY)};
    k.aim = pot.ghost;
    const Spot pocket{static_cast<double>(p.in.pocketX[1]), static_cast<double>(p.in.pocketY[1])};
    const double d = std::hypot(pocket.x - k.target.x, pocket.y - k.target.y);
    k.potDirection = Spot{(pocket.x - k.target.x) / d, (pocket.y - k.target.y) / d};
    k.radius = static_cast<double>(p.in.radius);
    k.rails = railsOf(p.in);
    k.mouths = mouthsOf(p.pockets(), k.radius);
    for (int i = 0; i < p.in.balls.count; ++i)
        if (i != p.in.balls.cue && !p.isTarget(i)) k.others[k.otherCount++] = p.ball(i);
    if (k.otherCount != 14) st.SkipWithError("the scan did not find the fourteen other balls");
    // Both searches, as an aim runs them when no kick pots the ball: to the
    // ghost-ball point, then onto the target.
    KickInput hit = k;
    hit.pot = false;
    KickChoice choice, contact;
    for (auto _ : st) {
        choice = bestKicks(k);
        contact = bestKicks(hit);
        benchmark::DoNotOptimize(choice.count);
        benchmark::DoNotOptimize(contact.count);
    }
    st.counters["kicks"] = choice.count;
    st.counters["hitKicks"] = contact.count;
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_FindKicks)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

void BM_FindCombination(benchmark::State& st) {
    PlannedTable p(static_cast<TableKind>(st.range(0)));
    ComboInput c;
    c.cue = p.ball(p.in.balls.cue);
    c.target = Spot{static_cast<double>(p.in.targetX), static_cast<double>(p.in.targetY)};
    c.radius = static_cast<double>(p.in.radius);
    c.rails = railsOf(p.in);
    c.pockets = p.pockets();
    c.mouths = mouthsOf(c.pockets, c.radius);
    for (int i = 0; i < p.in.balls.count; ++i)
        if (i != p.in.balls.cue && !p.isTarget(i)) c.others[c.otherCount++] = p.ball(i);
    Combination best;
    for (auto _ : st) {
        best = bestCombination(c);
        benchmark::DoNotOptimize(best.valid);
    }
    st.counters["found"] = best.valid ? 1 : 0;
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_FindCombination)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

void BM_EasiestPots(benchmark::State& st) {
    PlannedTable p(static_cast<TableKind>(st.range(0)));
    TableShotsInput t;
    t.cue = p.ball(p.in.balls.cue);
    t.radius = static_cast<double>(p.in.radius);
    t.rails = railsOf(p.in);
    t.pockets = p.pockets();
    const Spot centre{0.5 * (t.rails.left + t.rails.right), 0.5 * (t.rails.top + t.rails.bottom)};
    for (size_t k = 0; k < PocketCount; ++k) t.facings[k] = pocketFacing(t.pockets[k], centre, k != 1 && k != 4);
    for (int i = 0; i < p.in.balls.count; ++i)
        if (i != p.in.balls.cue) t.balls[t.ballCount++] = p.ball(i);
    TableShots shots;
    for (auto _ : st) {
        shots = easiestPots(t);
        benchmark::DoNotOptimize(shots.count);
    }
    st.counters["shots"] = shots.count;
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_EasiestPots)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

void BM_PlanAimEveryChoice(benchmark::State& st) {
    PlannedTable p(static_cast<TableKind>(st.range(0)));
    AimPlan plan;
    for (auto _ : st) {
        plan = planAim(p.in);
        benchmark::DoNotOptimize(plan.marks.size());
    }
    st.counters["shot"] = static_cast<double>(plan.shot);
    st.counters["marks"] = static_cast<double>(plan.marks.size());
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PlanAimEveryChoice)->DenseRange(1, 4)->ArgName("kind")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::bench
