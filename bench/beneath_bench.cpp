// A whole-table copy (800 x 464) that meets the last aim's marks, patched
// from what was kept beneath them: restoreBeneath's cost with the marks of an
// aim with every whole-table choice on (lines across the table, rings); and
// the same through the index the overlay keeps between captures (built once
// for the layers, as aim after aim meets the same marks), its building, and
// the look for pixels the game shows again that comes before each patch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/beneath_marks.h"
#include "platform/overlay_copies.h"

namespace {

using namespace velmora;

constexpr int W = 800, H = 464;
constexpr uint32_t Key = 0xFFFFC0;

struct MarkedTable {
    std::vector<uint32_t> game, surface, beneath, stamp, shot;
    std::vector<uint8_t> shown;
    MarkColours colours;
    const uint32_t ours[5] = {Key, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0x00FF00};

    MarkedTable()
        : game(W * H), surface(W * H, Key), beneath(W * H), stamp(W * H), shot(W * H), shown(W * H) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) game[y * W + x] = 0x206020u + static_cast<uint32_t>((x * 7 + y * 13) % 29);
        line(500, 300, 200, 150, ours[1]);
        line(200, 150, 40, 60, ours[2]);
        line(350, 230, 700, 400, ours[3]);
        line(30, 300, 770, 300, ours[4]);
        line(620, 20, 620, 440, ours[2]);
        for (int i = 0; i < 8; ++i) ring(200 + i * 60, 150 + i * 20, 12, ours[1 + i % 4]);
        colours.resize(W, H);
        recordBeneath(layers(), Box{0, 0, W, H}, game.data(), W, 1);
        for (int i = 0; i < W * H; ++i)
            if (surface[i] != Key) {
                colours.note(static_cast<size_t>(i), surface[i]);
                colours.note(static_cast<size_t>(i), Key);
            }
    }
    BeneathLayers layers() {
        return BeneathLayers{W, H, surface.data(), Key, shown.data(), beneath.data(), stamp.data(), ours, 5, &colours};
    }
    void line(double x0, double y0, double x1, double y1, uint32_t c) {
        const int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
        for (int k = 0; k <= n; ++k)
            surface[std::lround(y0 + (y1 - y0) * k / n) * W + std::lround(x0 + (x1 - x0) * k / n)] = c;
    }
    void ring(double cx, double cy, double r, uint32_t c) {
        for (int k = 0; k < 400; ++k) {
            const double a = k * 6.283185307 / 400;
            surface[std::lround(cy + r * std::sin(a)) * W + std::lround(cx + r * std::cos(a))] = c;
        }
    }
    // The screen: the marks over the game.
    void copy() {
        for (int i = 0; i < W * H; ++i) shot[i] = (surface[i] != Key ? surface[i] : game[i]) | 0xFF000000u;
    }
};

void BM_RestoreBeneathWholeTable(benchmark::State& st) {
    MarkedTable t;
    int restored = 0;
    for (auto _ : st) {
        st.PauseTiming();
        t.copy();
        st.ResumeTiming();
        restored = restoreBeneath(t.layers(), Box{0, 0, W, H}, t.shot.data(), W);
        benchmark::DoNotOptimize(t.shot.data());
    }
    st.counters["restored"] = restored;
    if (restored <= 0) st.SkipWithError("the marks were not patched");
}
BENCHMARK(BM_RestoreBeneathWholeTable)->Unit(benchmark::kMicrosecond);

void BM_RestoreBeneathIndexed(benchmark::State& st) {
    MarkedTable t;
    BeneathIndex index;
    index.build(t.layers(), Box{0, 0, W, H});
    int restored = 0;
    for (auto _ : st) {
        st.PauseTiming();
        t.copy();
        st.ResumeTiming();
        restored = index.restoreBuilt(t.layers(), Box{0, 0, W, H}, t.shot.data(), W);
        benchmark::DoNotOptimize(t.shot.data());
    }
    st.counters["restored"] = restored;
    if (restored <= 0) st.SkipWithError("the marks were not patched");
}
BENCHMARK(BM_RestoreBeneathIndexed)->Unit(benchmark::kMicrosecond);

void BM_BeneathIndexBuild(benchmark::State& st) {
    MarkedTable t;
    BeneathIndex index;
    for (auto _ : st) {
        index.build(t.layers(), Box{0, 0, W, H});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BeneathIndexBuild)->Unit(benchmark::kMicrosecond);

// What every capture that meets the marks pays before the patch: the mask
// looked at over the marks' box for pixels the game shows again. Aim after
// aim at the same marks lets nothing go.
void BM_ForgetRepaintedNothingToLetGo(benchmark::State& st) {
    MarkedTable t;
    t.copy();
    int forgotten = 0;
    for (auto _ : st) {
        forgotten = forgetRepainted(t.layers(), t.colours, Box{0, 0, W, H}, t.shot.data(), W);
        benchmark::DoNotOptimize(forgotten);
    }
    if (forgotten != 0) st.SkipWithError("a pixel that shows a mark was let go");
}
BENCHMARK(BM_ForgetRepaintedNothingToLetGo)->Unit(benchmark::kMicrosecond);

}  // namespace
