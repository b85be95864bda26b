// The game at a display scale: the kind facts at a scale, the scale from the
// system's DPI facts or the window's width, the smoothing stretch and the
// probes it leaves readable, the tracking tick, the ball locator, the pictures
// and learning per scale, and the one-time advice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/bmp.h"
#include "assets/reference_pictures.h"
#include "assets/stretch.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/learning.h"
#include "rules/aim/shot_solver.h"
#include "rules/aim/table_pictures.h"
#include "rules/tracking/display_scale.h"
#include "rules/tracking/game_window.h"

namespace velmora {
namespace {

constexpr uint32_t GamePid = 4242;
constexpr uint32_t BallColour = 0xF0F0F0;

// --- the facts at a scale -----------------------------------------------------

TEST(KindsAtScale, AtTheGamesOwnSizeEveryFactIsTheOneOfTheTable) {
    for (int kind = 0; kind <= 4; ++kind) {
        // 0 (not yet known) and scales the program does not follow count as 100 %.
        for (int percent : {0, 100, 99, 301, -125}) {
            const KindAtScale at = kindFactsAt(kind, percent);
            const KindFacts& own = kindFacts(kind);
            SCOPED_TRACE("kind " + std::to_string(kind) + " at " + std::to_string(percent));
            EXPECT_EQ(at.percent, 100);
            EXPECT_EQ(at.facts.width, own.width);
            EXPECT_EQ(at.facts.height, own.height);
            for (int s = 0; s < 7; ++s) {
                EXPECT_EQ(at.facts.pocketX[s], own.pocketX[s]);
                EXPECT_EQ(at.facts.pocketY[s], own.pocketY[s]);
            }
            EXPECT_EQ(at.facts.ballRadius, own.ballRadius);
            EXPECT_EQ(at.facts.band.low, own.band.low);
            EXPECT_EQ(at.facts.band.high, own.band.high);
            EXPECT_EQ(at.outwardCeiling, 50);
            EXPECT_EQ(at.radiusCeiling, 50.0f);
            EXPECT_EQ(at.learnedFile, own.learnedFile);
            EXPECT_EQ(at.status, own.status);
        }
    }
}

struct ScaledCase {
    int kind, percent;
    int width, height;
    int pocket1x, pocket1y, pocket6x, pocket6y;
    double radius, bandLow, bandHigh;
    int ceiling;
    const char* file;
    const char* status;
};

void PrintTo(const ScaledCase& c, std::ostream* os) { *os << "kind " << c.kind << " at " << c.percent; }

class KindAtAScale : public ::testing::TestWithParam<ScaledCase> {};

// Worked out by hand: a position v becomes the pixel nearest (v + 1/2) s - 1/2.
TEST_P(KindAtAScale, GivesTheStretchedGeometry) {
    const ScaledCase& c = GetParam();
    const KindAtScale at = kindFactsAt(c.kind, c.percent);
    EXPECT_EQ(at.facts.width, c.width);
    EXPECT_EQ(at.facts.height, c.height);
    EXPECT_EQ(at.facts.pocketX[1], c.pocket1x);
    EXPECT_EQ(at.facts.pocketY[1], c.pocket1y);
    EXPECT_EQ(at.facts.pocketX[6], c.pocket6x);
    EXPECT_EQ(at.facts.pocketY[6], c.pocket6y);
    EXPECT_NEAR(at.facts.ballRadius, c.radius, 1e-5);
    EXPECT_NEAR(at.facts.band.low, c.bandLow, 1e-5);
    EXPECT_NEAR(at.facts.band.high, c.bandHigh, 1e-5);
    EXPECT_EQ(at.outwardCeiling, c.ceiling);
    EXPECT_EQ(at.learnedFile, c.file);
    EXPECT_EQ(at.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KindAtAScale,
    ::testing::Values(
        // 56 * 1.25 + 0.125 = 70.125; 81 -> 101.375; 743 -> 928.875; 412 -> 515.125
        ScaledCase{3, 125, 1000, 580, 70, 101, 929, 515, 15.75, 15.0, 17.5, 62, "learned-table3-125.bin",
                   "状态：8,9球原始窗口（125%）"},
        // 35 * 1.5 + 0.25 = 52.75; 58 -> 87.25; 765 -> 1147.75; 430 -> 645.25; 462 * 1.5 = 693
        ScaledCase{1, 150, 1200, 693, 53, 87, 1148, 645, 15.3, 15.0, 18.0, 75, "learned-table1-150.bin",
                   "状态：斯诺克原始窗口（150%）"},
        // 72 * 1.75 + 0.375 = 126.375; 95 -> 166.625; 952 -> 1666.375; 520 -> 910.375; 588 * 1.75 = 1029
        ScaledCase{4, 175, 1792, 1029, 126, 167, 1666, 910, 28.0, 26.25, 31.5, 88, "learned-table4-175.bin",
                   "状态：8,9球放大窗口（175%）"},
        // 44 * 2 + 0.5 = 88.5 -> 88 (half to even); 67 -> 134.5 -> 134; 981 -> 1962.5 -> 1962; 544 -> 1088.5 -> 1088
        ScaledCase{2, 200, 2048, 1174, 88, 134, 1962, 1088, 26.4, 26.0, 30.0, 100, "learned-table2-200.bin",
                   "状态：斯诺克放大窗口（200%）"}));

TEST(KindsAtScale, AWindowWidthNamesItsScale) {
    const struct {
        int width, percent;
    } cases[] = {{800, 100},  {1024, 100}, {1000, 125}, {1280, 125}, {1200, 150}, {1536, 150}, {1400, 175},
                 {1792, 175}, {1600, 200}, {2048, 200}, {806, 0},    {999, 0},    {1001, 0},   {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(scaleOfWindowWidth(c.width), c.percent) << "width " << c.width;
}

// --- the scale from the system ------------------------------------------------

TEST(DisplayScale, FromTheWindowsDpiAndItsMonitors) {
    using A = DpiAwareness;
    const struct {
        const char* name;
        WindowDpi dpi;
        int percent;
    } cases[] = {
        {"unaware on 120 dpi", {A::Unaware, 96, 120}, 125},
        {"unaware on 144 dpi", {A::Unaware, 96, 144}, 150},
        {"unaware on 168 dpi", {A::Unaware, 96, 168}, 175},
        {"unaware on 96 dpi", {A::Unaware, 96, 96}, 100},
        {"per-monitor aware on 144 dpi", {A::PerMonitorAware, 144, 144}, 100},
        {"system aware at 120 on a 144 dpi monitor", {A::SystemAware, 120, 144}, 120},
        {"awareness unknown, window dpi told", {A::Unknown, 96, 120}, 125},
        {"system aware shrunk onto a 96 dpi monitor", {A::SystemAware, 144, 96}, 0},
        {"unaware on 480 dpi, a scale not followed", {A::Unaware, 96, 480}, 0},
        {"no monitor dpi (older Windows)", {A::Unaware, 96, 0}, 0},
        {"nothing known", {A::Unknown, 0, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(scaleFromDpi(c.dpi), c.percent) << c.name;
}

TEST(DisplayScale, TheSystemWinsWhereItSeesAStretchElseTheWidthDecides) {
    using A = DpiAwareness;
    EXPECT_EQ(decideScale({A::Unaware, 96, 120}, 800), 125) << "the system's word over a width";
    EXPECT_EQ(decideScale({A::Unaware, 96, 96}, 1200), 150) << "no stretch reported: the width";
    EXPECT_EQ(decideScale({}, 1000), 125) << "older Windows: the width";
    EXPECT_EQ(decideScale({}, 806), 100) << "a width of no layout: the game's own size, as before";
    EXPECT_EQ(decideScale({A::PerMonitorAware, 144, 144}, 800), 100);
}

// --- the stretch --------------------------------------------------------------

TEST(Stretch, BlendsEdgesAndKeepsUniformAreasExact) {
    Image two(2, 1);
    two.set(0, 0, 0x000000);
    two.set(1, 0, 0xC8C8C8);  // 200 in every channel
    const Image out = stretchSmooth(two, 200);
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 2);
    // Centres map to -0.25, 0.25, 0.75, 1.25: clamped, 1/4, 3/4, clamped.
    EXPECT_EQ(out.pixelAt(0, 0), 0x000000);
    EXPECT_EQ(out.pixelAt(1, 0), 0x323232);
    EXPECT_EQ(out.pixelAt(2, 0), 0x969696);
    EXPECT_EQ(out.pixelAt(3, 1), 0xC8C8C8);

    const Image flat = stretchSmooth(Image(7, 5, 0x415C94), 175);
    ASSERT_EQ(flat.width, 12);  // 12.25
    ASSERT_EQ(flat.height, 9);  // 8.75
    for (uint32_t p : flat.pixels) ASSERT_EQ(p, 0x415C94u);

    EXPECT_TRUE(stretchSmooth(two, 100).pixels == two.pixels);
    EXPECT_EQ(stretchSmooth(Image(), 150).width, 0);
}

// The system's smoothing leaves a colour exact only amid a uniform area: every
// probe of the built-in pictures lies amid at least 5 x 5 pixels of its colour.
TEST(Stretch, TheProbeAreasAreUniformAndTheirColoursSurviveEveryScale) {
    struct Probe {
        int kind;
        ProbePoint point;
        uint32_t colour;
    };
    const std::vector<Probe> probes = {
        {1, KindProbe, ColourSnookerOriginal}, {2, KindProbe, ColourSnookerEnlarged},
        {3, KindProbe, ColourPoolOriginal},    {4, KindProbe, ColourPoolEnlarged},
        {4, PoolEnlargedProbe, ColourPoolEnlargedConfirm},
        {1, TitleBarProbe, ColourTitleBar},    {2, TitleBarProbe, ColourTitleBar},
        {3, TitleBarProbe, ColourTitleBar},    {4, TitleBarProbe, ColourTitleBar},
    };
    for (const bool woven : {false, true}) {
        for (const Probe& p : probes) {
            const auto kind = static_cast<TableKind>(p.kind);
            const Image own = woven ? renderWovenTable(kind) : renderEmptyTable(kind);
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    ASSERT_EQ(own.pixelAt(p.point.x + dx, p.point.y + dy), static_cast<int32_t>(p.colour))
                        << "kind " << p.kind << " probe (" << p.point.x << ", " << p.point.y << ") offset " << dx
                        << "," << dy << (woven ? " woven" : "");
            for (int percent : {125, 150, 175, 200, 110, 133}) {
                const Image at = woven ? renderWovenTableAt(kind, percent) : renderEmptyTableAt(kind, percent);
                const ProbePoint q = scaledProbe(p.point, percent);
                EXPECT_EQ(at.pixelAt(q.x, q.y), static_cast<int32_t>(p.colour))
                    << "kind " << p.kind << " at " << percent << "%" << (woven ? " woven" : "");
            }
        }
    }
}

// --- the tracking tick ----------------------------------------------------------

// The game window of a kind shown at a scale: the game's 800 x 600 (or 1024 x
// 768) window stretched by the system, its table on the screen.
struct ScaledGame {
    FakeDesktop desk{2200, 1600, 0x202020};
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
    WindowHandle game = 0;
    int left = 60, top = 40;

    ScaledGame() {
        for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = kindFacts(k).ballRadius;
    }

    void show(TableKind kind, int percent, WindowDpi dpi = {}) {
        const int w = kindFacts(kind).width == 800 ? 800 : 1024;
        const int h = w == 800 ? 600 : 768;
        Image window(w, h, 0x202020);
        const Image table = renderEmptyTable(kind);
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x) window.set(x, y, static_cast<uint32_t>(table.pixelAt(x, y)));
        const Image shown = stretchSmooth(window, percent);
        desk.screen = Image(desk.screen.width, desk.screen.height, 0x202020);
        desk.paint(shown, left, top);
        const Box rect{left, top, left + shown.width, top + shown.height};
        if (game == 0)
            game = desk.addWindow(GamePid, text::GameTitle, rect);
        else
            desk.windows.back().rect = rect;
        desk.dpi[game] = dpi;
    }
};

struct TickCase {
    TableKind kind;
    int percent;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << "kind " << int{c.kind} << " at " << c.percent; }

class TrackingAtAScale : public ::testing::TestWithParam<TickCase> {};

TEST_P(TrackingAtAScale, RecognisesLayoutAndScaleFromTheWidthAndLaysTheOverlayOverTheStretchedTable) {
    const TickCase& c = GetParam();
    ScaledGame g;
    g.state.scaleAdviceGiven = true;  // the advice has its own test
    g.show(c.kind, c.percent);
    trackingTick(g.ctx);

    const KindAtScale at = kindFactsAt(c.kind, c.percent);
    EXPECT_EQ(g.state.scalePercent, c.percent);
    EXPECT_EQ(g.state.currentKind, c.kind);
    EXPECT_TRUE(g.state.kindRecognised);
    EXPECT_EQ(g.ui.statusText, std::string(kindFacts(c.kind).status) + "（" + std::to_string(c.percent) + "%）");
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(g.state.geometry.pocketX[s], at.facts.pocketX[s]);
        EXPECT_EQ(g.state.geometry.pocketY[s], at.facts.pocketY[s]);
    }
    EXPECT_EQ(g.state.gameWindow.width, scaledSize(kindFacts(c.kind).width, c.percent));
    EXPECT_EQ(g.desk.overlayRect.left, g.left);
    EXPECT_EQ(g.desk.overlayRect.right - g.desk.overlayRect.left, g.state.gameWindow.width);
    // markRadius is 0 before the first locate: two pixels below pocket 5.
    EXPECT_EQ(g.desk.overlayRect.bottom - g.desk.overlayRect.top, at.facts.pocketY[5] + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackingAtAScale,
                         ::testing::Values(TickCase{SnookerOriginal, 125}, TickCase{SnookerEnlarged, 125},
                                           TickCase{PoolOriginal, 150}, TickCase{PoolEnlarged, 150},
                                           TickCase{PoolOriginal, 175}, TickCase{SnookerOriginal, 200}));

// Windows before 8.1 with composition on may report the stretched window's
// rectangle in logical coordinates: 800 wide at 150 %, and its corner divided
// by the scale too. Turned into pixels, the probes land on the stretched
// table, the scale follows from the width, and the overlay lies over it.
TEST(TrackingAtAScale, ARectangleReportedInLogicalCoordinatesIsTakenInPixels) {
    const TickCase cases[] = {{PoolOriginal, 125}, {SnookerEnlarged, 150}, {PoolEnlarged, 200}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.percent));
        ScaledGame g;
        g.state.scaleAdviceGiven = true;
        g.left = 300;
        g.top = 150;
        g.show(c.kind, c.percent);
        g.desk.windows.back().logicalAtPercent = c.percent;
        const Box reported = g.desk.windowRect(g.game);
        ASSERT_EQ(reported.right - reported.left, kindFacts(c.kind).width == 800 ? 800 : 1024);
        ASSERT_EQ(reported.left, g.left * 100 / c.percent);

        trackingTick(g.ctx);
        EXPECT_EQ(g.state.currentKind, c.kind);
        EXPECT_EQ(g.state.scalePercent, c.percent);
        EXPECT_EQ(g.ui.statusText, std::string(kindFacts(c.kind).status) + "（" + std::to_string(c.percent) + "%）");
        EXPECT_EQ(g.state.gameWindow.left, g.left);
        EXPECT_EQ(g.state.gameWindow.top, g.top);
        EXPECT_EQ(g.state.gameWindow.width, scaledSize(kindFacts(c.kind).width == 800 ? 800 : 1024, c.percent));
        EXPECT_EQ(g.desk.overlayRect.left, g.left);
        EXPECT_EQ(g.desk.overlayRect.top, g.top);
        EXPECT_EQ(g.state.geometry.pocketX[3], kindFactsAt(c.kind, c.percent).facts.pocketX[3]);
    }
}

TEST(TrackingAtAScale, AStretchedWindowIsFollowedPastHelperWindowsThatDoNotQualify) {
    ScaledGame g;
    g.state.scaleAdviceGiven = true;
    // A helper window of the game process comes first in the enumeration.
    g.desk.addWindow(GamePid, "", Box{5, 5, 5 + 160, 5 + 24});
    g.show(PoolOriginal, 125);
    trackingTick(g.ctx);
    EXPECT_EQ(g.state.gameWindow.left, g.left);
    EXPECT_EQ(g.state.gameWindow.width, 1000);
    EXPECT_EQ(g.ui.statusText, "状态：8,9球原始窗口（125%）");
}

TEST(TrackingAtAScale, AGameMovedToAMonitorOfAnotherScaleIsFollowedAtTheNextTick) {
    using A = DpiAwareness;
    ScaledGame g;
    g.state.scaleAdviceGiven = true;
    g.show(SnookerOriginal, 125, {A::Unaware, 96, 120});
    trackingTick(g.ctx);
    EXPECT_EQ(g.ui.statusText, "状态：斯诺克原始窗口（125%）");

    g.left = 1900 - 1200;  // the second monitor, at 150 %, to the right
    g.show(SnookerOriginal, 150, {A::Unaware, 96, 144});
    trackingTick(g.ctx);
    EXPECT_EQ(g.state.scalePercent, 150);
    EXPECT_EQ(g.ui.statusText, "状态：斯诺克原始窗口（150%）");
    EXPECT_EQ(g.state.geometry.pocketX[3], kindFactsAt(SnookerOriginal, 150).facts.pocketX[3]);

    g.left = 60;  // and back on the unscaled one
    g.show(SnookerOriginal, 100, {A::Unaware, 96, 96});
    trackingTick(g.ctx);
    EXPECT_EQ(g.state.scalePercent, 100);
    EXPECT_EQ(g.ui.statusText, "状态：斯诺克原始窗口");
    EXPECT_EQ(g.state.geometry.pocketX[3], 765);
}

TEST(TrackingAtAScale, AWindowThatKeepsItsPlaceIsAskedForItsDpiOnlyNowAndThen) {
    using A = DpiAwareness;
    ScaledGame g;
    g.state.scaleAdviceGiven = true;
    g.show(SnookerOriginal, 125, {A::Unaware, 96, 120});
    trackingTick(g.ctx);
    ASSERT_EQ(g.desk.dpiQueries, 1);
    for (int n = 1; n < ScaleRecheckTicks; ++n) trackingTick(g.ctx);
    EXPECT_EQ(g.desk.dpiQueries, 1);
    EXPECT_EQ(g.state.scalePercent, 125);

    // The system changed the monitor's scale under a window that kept its
    // rectangle: the next question finds it.
    g.desk.dpi[g.game] = WindowDpi{A::Unaware, 96, 144};
    trackingTick(g.ctx);
    EXPECT_EQ(g.desk.dpiQueries, 2);
    EXPECT_EQ(g.state.scalePercent, 150);

    // Any move or resize is asked about at once.
    g.left += 1;
    g.show(SnookerOriginal, 125, {A::Unaware, 96, 120});
    trackingTick(g.ctx);
    EXPECT_EQ(g.desk.dpiQueries, 3);
    EXPECT_EQ(g.state.scalePercent, 125);
    EXPECT_EQ(g.ui.statusText, "状态：斯诺克原始窗口（125%）");
}

// --- the advice -------------------------------------------------------------------

TEST(ScaleAdvice, IsGivenOnceEverAndRememberedInTheStore) {
    ScaledGame g;
    g.show(PoolOriginal, 150);
    trackingTick(g.ctx);
    trackingTick(g.ctx);
    ASSERT_EQ(g.desk.messages.size(), 1u);
    EXPECT_NE(g.desk.messages[0].text.find("150%"), std::string::npos);
    for (const char* step : {"属性", "兼容性", "更改高 DPI 设置", "替代高 DPI 缩放行为", "应用程序"})
        EXPECT_NE(g.desk.messages[0].text.find(step), std::string::npos) << step;
    EXPECT_EQ(g.desk.store[KeyScaleAdvice].text, "1");

    // The next start, with the store as this run left it: not again.
    ScaledGame next;
    next.desk.store = g.desk.store;
    next.show(PoolOriginal, 150);
    trackingTick(next.ctx);
    EXPECT_TRUE(next.desk.messages.empty());
    EXPECT_EQ(next.ui.statusText, "状态：8,9球原始窗口（150%）");
}

TEST(ScaleAdvice, WaitsForTheMainWindowToBeActiveSoThatItsBoxTakesNothingFromTheGame) {
    ScaledGame g;
    g.ui.active = false;  // the player is in the game
    g.show(PoolOriginal, 150);
    trackingTick(g.ctx);
    trackingTick(g.ctx);
    EXPECT_TRUE(g.desk.messages.empty());
    EXPECT_EQ(g.state.scaleAdvicePending, 150);
    EXPECT_EQ(g.desk.store.count(KeyScaleAdvice), 0u) << "not remembered before it is shown";
    EXPECT_EQ(g.ui.statusText, "状态：8,9球原始窗口（150%）") << "the status line is not held back";

    // The player clicks the main window: the box comes at the next tick, once.
    g.ui.active = true;
    trackingTick(g.ctx);
    ASSERT_EQ(g.desk.messages.size(), 1u);
    EXPECT_NE(g.desk.messages[0].text.find("150%"), std::string::npos);
    EXPECT_EQ(g.state.scaleAdvicePending, 0);
    EXPECT_EQ(g.desk.store[KeyScaleAdvice].text, "1");
    trackingTick(g.ctx);
    EXPECT_EQ(g.desk.messages.size(), 1u);
}

TEST(ScaleAdvice, IsNotGivenAtTheGamesOwnSizeNorForATableNotRecognised) {
    ScaledGame plain;
    plain.show(PoolOriginal, 100);
    trackingTick(plain.ctx);
    EXPECT_TRUE(plain.desk.messages.empty());
    EXPECT_TRUE(plain.desk.store.empty()) << "nothing is written to the store at 100 %";

    ScaledGame covered;
    covered.show(PoolOriginal, 125);
    covered.desk.screen = Image(covered.desk.screen.width, covered.desk.screen.height, 0x202020);
    trackingTick(covered.ctx);
    EXPECT_EQ(covered.ui.statusText, text::StatusCovered);
    EXPECT_TRUE(covered.desk.messages.empty());
}

// --- the ball locator -------------------------------------------------------------

// The game window of a kind at a scale with a ball drawn by the game (a crisp
// disc at its own size) and stretched by the system; the built-in picture at
// the scale as the reference.
struct ScaledShot {
    ScaledGame g;
    TableKind kind;
    int percent;

    ScaledShot(TableKind k, int p, int trigger = TriggerAutomatic) : kind(k), percent(p) {
        g.state.scaleAdviceGiven = true;
        g.ui.trigger = trigger;
        g.show(kind, percent);
        trackingTick(g.ctx);
        usePicturesAtScale(g.ctx, kind, percent);
    }

    // The game's window with `paint` applied to its own pixels, then stretched.
    template <typename Paint>
    void draw(Paint paint) {
        const int w = kindFacts(kind).width == 800 ? 800 : 1024;
        Image window(w, w == 800 ? 600 : 768, 0x202020);
        const Image table = renderEmptyTable(kind);
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x) window.set(x, y, static_cast<uint32_t>(table.pixelAt(x, y)));
        paint(window);
        g.desk.paint(stretchSmooth(window, percent), g.left, g.top);
    }

    void ball(double X, double Y, double R) {
        draw([&](Image& w) {
            for (int j = static_cast<int>(std::floor(Y - R)); j <= static_cast<int>(std::ceil(Y + R)); ++j)
                for (int i = static_cast<int>(std::floor(X - R)); i <= static_cast<int>(std::ceil(X + R)); ++i)
                    if ((i - X) * (i - X) + (j - Y) * (j - Y) <= R * R) w.set(i, j, BallColour);
        });
    }

    // Where the screen shows the game's position (X, Y), window-relative.
    double shown(double v) const { return (v + 0.5) * percent / 100.0 - 0.5; }
};

struct LocateCase {
    TableKind kind;
    int percent;
    double x, y;
};

void PrintTo(const LocateCase& c, std::ostream* os) {
    *os << "kind " << int{c.kind} << " at " << c.percent << " ball " << c.x << "," << c.y;
}

class LocatorAtAScale : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocatorAtAScale, FindsTheStretchedBallWithinAPixelAndPassesTheScaledBand) {
    const LocateCase& c = GetParam();
    ScaledShot shot(c.kind, c.percent);
    shot.ball(c.x, c.y, kindFacts(c.kind).ballRadius);
    const double sx = shot.shown(c.x), sy = shot.shown(c.y);
    // The cursor a little off the centre, as a player rests it.
    const Point at{shot.g.left + static_cast<int>(std::lround(sx)) + 3, shot.g.top + static_cast<int>(std::lround(sy)) - 2};
    const Point centre = locateBall(shot.g.ctx, at);
    ASSERT_TRUE(shot.g.state.ballFound) << "measured radius " << shot.g.state.markRadius;
    EXPECT_LE(std::fabs(centre.x - shot.g.left - sx), 1.0);
    EXPECT_LE(std::fabs(centre.y - shot.g.top - sy), 1.0);
    EXPECT_EQ(shot.g.state.markRadius, scaledLength(kindFacts(c.kind).ballRadius, c.percent));
}

INSTANTIATE_TEST_SUITE_P(Cases, LocatorAtAScale,
                         ::testing::Values(LocateCase{SnookerOriginal, 125, 300, 200},
                                           LocateCase{SnookerOriginal, 150, 301.5, 250.25},
                                           LocateCase{SnookerEnlarged, 175, 500, 300.5},
                                           LocateCase{PoolOriginal, 125, 150, 150},
                                           LocateCase{PoolOriginal, 150, 640.7, 140.3},
                                           LocateCase{PoolOriginal, 200, 460, 300},
                                           LocateCase{PoolEnlarged, 125, 700.5, 400},
                                           LocateCase{PoolEnlarged, 150, 333, 222}));

TEST(LocatorAtAScale, ABallOfTheGamesOwnPixelSizeFailsTheScaledBand) {
    // At 150 % a snooker ball measures about 16 pixels; one of 10 screen
    // pixels is not a ball of this table.
    ScaledShot shot(SnookerOriginal, 150);
    shot.draw([](Image&) {});
    const int cx = shot.g.left + 450, cy = shot.g.top + 300;
    for (int j = -10; j <= 10; ++j)
        for (int i = -10; i <= 10; ++i)
            if (i * i + j * j <= 100) shot.g.desk.screen.set(cx + i, cy + j, BallColour);
    locateBall(shot.g.ctx, Point{cx, cy});
    EXPECT_FALSE(shot.g.state.ballFound);
}

TEST(LocatorAtAScale, TheEdgeScansReachTwiceAsFarAt200Percent) {
    // A foreign square 81 pixels from its centre to each side: beyond the 50
    // of the game's own size, within the 100 of 200 % (hotkey trigger: no band).
    for (int percent : {100, 200}) {
        ScaledShot shot(PoolOriginal, percent, TriggerHotkey);
        shot.draw([](Image&) {});
        const int cx = shot.g.left + 400, cy = shot.g.top + 250;
        for (int j = -80; j <= 80; ++j)
            for (int i = -80; i <= 80; ++i) shot.g.desk.screen.set(cx + i, cy + j, BallColour);
        const Point centre = locateBall(shot.g.ctx, Point{cx, cy});
        EXPECT_EQ(shot.g.state.ballFound, percent == 200) << percent;
        if (percent == 200) {
            EXPECT_EQ(centre, (Point{cx, cy}));
        }
    }
}

// --- pictures and learning per scale -------------------------------------------

Image withMark(Image img) {
    for (int x = 100; x < 140; ++x) img.set(x, 200, 0x123456);
    return img;
}

TEST(PicturesAtScale, ASuppliedPictureServesAtTheScaleItsSizeNames) {
    std::string message;
    const Image at125 = withMark(renderEmptyTableAt(PoolOriginal, 125));
    const Image taken = readSuppliedPicture(PoolOriginal, encodeBmp24(at125), message);
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_TRUE(suppliedPictureFits(PoolOriginal, taken, 125));
    EXPECT_FALSE(suppliedPictureFits(PoolOriginal, taken, 100));
    EXPECT_FALSE(suppliedPictureFits(PoolOriginal, taken, 150));

    // Start-up at the game's own size: the built-in picture, and no complaint.
    const std::vector<uint8_t> file = encodeBmp24(at125);
    EXPECT_TRUE(chooseReferencePicture(PoolOriginal, &file, message).pixels == renderEmptyTable(PoolOriginal).pixels);
    EXPECT_TRUE(message.empty()) << message;

    FakeDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
    pictures.supplied[PoolOriginal] = taken;
    pictures.reference[PoolOriginal] = renderEmptyTable(PoolOriginal);
    usePicturesAtScale(ctx, PoolOriginal, 125);
    EXPECT_EQ(pictures.source[PoolOriginal], PictureSource::Supplied);
    EXPECT_TRUE(pictures.reference[PoolOriginal].pixels == at125.pixels);
    usePicturesAtScale(ctx, PoolOriginal, 150);
    EXPECT_EQ(pictures.source[PoolOriginal], PictureSource::BuiltIn);
    EXPECT_TRUE(pictures.reference[PoolOriginal].pixels == renderEmptyTableAt(PoolOriginal, 150).pixels);
    usePicturesAtScale(ctx, PoolOriginal, 100);
    EXPECT_TRUE(pictures.reference[PoolOriginal].pixels == renderEmptyTable(PoolOriginal).pixels);
}

TEST(PicturesAtScale, ARefusedPictureNamesEverySizeThatWouldDo) {
    std::string message;
    const Image refused = readSuppliedPicture(PoolOriginal, encodeBmp24(Image(1000, 581)), message);
    EXPECT_EQ(refused.width, 0);
    for (const char* piece : {"table3.bmp", "1000×581", "800×464", "125%", "1000×580", "1200×696", "1400×812",
                              "1600×928", "内置"})
        EXPECT_NE(message.find(piece), std::string::npos) << "\"" << message << "\" lacks " << piece;
}

// The running program with the game at 125 % showing a cloth the built-in
// picture does not match (the simulator's woven table, stretched).
struct LearningRig {
    FakeDesktop desk{1400, 1000, 0x202020};
    FakeMainWindow ui;
    std::unique_ptr<App> app;
    int left = 40, top = 30;
    uint64_t seed = 7;
    int logicalAt = 0;  // the game's rectangle reported in logical coordinates at this scale

    void start() {
        app = std::make_unique<App>(desk, ui);
        ASSERT_TRUE(app->loadMainWindow());
        for (int k = 1; k <= 4; ++k) app->pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
        app->state().scaleAdviceGiven = true;
        app->startAimer();
    }

    // The game's window with balls at its own size, stretched by 1.25.
    void moment(const std::vector<std::pair<int, int>>& balls) {
        Image window(800, 600, 0x202020);
        const Image table = renderWovenTable(PoolOriginal);
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x) window.set(x, y, static_cast<uint32_t>(table.pixelAt(x, y)));
        for (auto [bx, by] : balls)
            for (int j = by - 13; j <= by + 13; ++j)
                for (int i = bx - 13; i <= bx + 13; ++i)
                    if ((i - bx) * (i - bx) + (j - by) * (j - by) <= 12.6 * 12.6) window.set(i, j, BallColour);
        const Image shown = stretchSmooth(window, 125);
        desk.paint(shown, left, top);
        if (desk.windows.empty()) {
            desk.addWindow(GamePid, text::GameTitle, Box{left, top, left + shown.width, top + shown.height});
            desk.windows.back().logicalAtPercent = logicalAt;
        }
    }

    void play() {
        std::vector<std::pair<int, int>> balls;
        for (int b = 0; b < 8; ++b) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            balls.emplace_back(90 + static_cast<int>((seed >> 33) % 620), 100 + static_cast<int>((seed >> 45) % 290));
        }
        moment(balls);
        deliverFileEvents();
        app->onTimer(TimerId::Timer1);
    }

    // The writer's ends of saves and reads come through the message loop between ticks.
    void deliverFileEvents() {
        for (const auto& e : desk.takeFileEvents()) app->onUserFileWritten(e.ticket, e.written);
        for (const auto& e : desk.takeReadEvents()) app->onUserFileRead(e.ticket, e.read, e.bytes);
    }
};

// Also with the game's rectangle reported in logical coordinates: each
// learning step finds the window where the tracking tick left it.
class LearningAtScale : public ::testing::TestWithParam<int> {};

TEST_P(LearningAtScale, LearnsIntoAFileOfItsOwnAndAimsOnTheStretchedTable) {
    LearningRig r;
    r.logicalAt = GetParam();
    r.desk.cursor = Point{1390, 990};
    r.start();
    r.moment({});
    r.app->onTimer(TimerId::Timer1);
    ASSERT_EQ(r.ui.statusText, "状态：8,9球原始窗口（125%）");
    ASSERT_EQ(r.app->pictures().scale[PoolOriginal], 125);

    int ticks = 0;
    while (r.app->pictures().source[PoolOriginal] != PictureSource::Learned && ticks < 40) {
        r.play();
        ++ticks;
    }
    ASSERT_EQ(r.app->pictures().source[PoolOriginal], PictureSource::Learned) << "after " << ticks << " ticks";
    ASSERT_EQ(r.desk.userFiles.count("learned-table3-125.bin"), 1u);
    EXPECT_EQ(r.desk.userFiles["learned-table3-125.bin"].size(), 24u + 5u * 1000u * 580u);
    EXPECT_EQ(r.desk.userFiles.count("learned-table3.bin"), 0u) << "the model of 100 % is left alone";

    // A ball at the game's (150, 150): the cursor on its ghost-ball point at 125 %.
    r.moment({{150, 150}});
    const double s = 1.25;
    const int cx = r.left + static_cast<int>(std::lround((150 + 0.5) * s - 0.5));
    const int cy = r.top + static_cast<int>(std::lround((150 + 0.5) * s - 0.5));
    r.desk.cursor = Point{cx + 3, cy - 2};
    aimAtCursor(r.app->context());
    ASSERT_TRUE(r.app->state().ballFound);
    const SharedState& st = r.app->state();
    const int slot = st.aim.pocketIndex;
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(r.desk.cursor, (Point{r.left + st.aim.aimPointX[slot], r.top + st.aim.aimPointY[slot]}));
    // The ghost-ball point two scaled radii beyond the ball, away from pocket 1.
    const double px = st.geometry.pocketX[1], py = st.geometry.pocketY[1];
    const double tx = st.aim.targetX, ty = st.aim.targetY, d = std::hypot(tx - px, ty - py);
    EXPECT_NEAR(st.aim.aimPointX[1], tx + 2 * 15.75 * (tx - px) / d, 0.5);
    EXPECT_NEAR(st.aim.aimPointY[1], ty + 2 * 15.75 * (ty - py) / d, 0.5);
    EXPECT_LE(std::fabs(tx - ((150 + 0.5) * s - 0.5)), 1.0);

    // The next start with the game back at 100 %: the 125 % model is not used there.
    LearningRig again;
    again.desk.userFiles = r.desk.userFiles;
    again.start();
    EXPECT_EQ(again.app->pictures().source[PoolOriginal], PictureSource::BuiltIn);
    // At 125 % it serves as soon as the first tick's read of its file is back.
    again.moment({});
    again.app->onTimer(TimerId::Timer1);
    EXPECT_EQ(again.app->pictures().source[PoolOriginal], PictureSource::BuiltIn) << "read in the tick";
    again.deliverFileEvents();
    EXPECT_EQ(again.app->pictures().source[PoolOriginal], PictureSource::Learned);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, LearningAtScale, ::testing::Values(0, 125),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "InPixels" : "InLogicalCoordinates");
                         });

}  // namespace
}  // namespace velmora
