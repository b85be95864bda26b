// The second half of the tracking tick: the table layout from probe colours,
// the pocket table, and the capture box and overlay laid over the game.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fake/fake_desktop.h"
#include "rules/tracking/game_window.h"
#include "rules/tracking/table_kind.h"
#include "model/texts.h"

namespace velmora {
namespace {

// Runs trackingTick against a fake desktop and checks what it leaves in the shared state, the
// status text and the overlay. A Rig holds one game window; a test paints its probe pixels, sets
// the selection, origin or mark radius, ticks, then reads the results back, so everything must be
// in place before the tick. A recognised colour writes both the kind and the pocket table, while a
// fallback to the combo selection sets the kind alone. The overlay's height follows the pocket
// table, so it can belong to another kind than the current one. The last test checks the table of
// kind facts without a tick.
constexpr uint32_t GamePid = 4242;
// Non-zero and unequal, so mixing up window and screen coordinates, or the two axes, shows in the
// expected rectangles.
constexpr int L = 100, T = 50;
constexpr uint32_t Background = 0x202020;  // the fake screen's fill
constexpr const char* PriorStatus = "状态：prior";
// Planted in the slots before a tick, so a slot still holding it was not written.
constexpr int16_t PriorPocket = 1111;

// A game window of 800 x 600 at (L, T) on a plain screen; each tick probes it.
struct Rig {
    FakeDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    // Must stay below the four objects it is built from: members are initialised in declaration
    // order.
    Context ctx{state, desk, ui, pictures};

    Rig() { desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600}); }

    // Probe positions are relative to the window, hence the added L and T. Each call sets all
    // three pixels, so a later call replaces the earlier scene. With the defaults, the title bar
    // shows its own colour and the confirming pixel is plain screen.
    void probes(uint32_t kind, uint32_t confirm = Background, uint32_t titleBar = ColourTitleBar) {
        desk.screen.set(L + KindProbe.x, T + KindProbe.y, kind);
        desk.screen.set(L + PoolEnlargedProbe.x, T + PoolEnlargedProbe.y, confirm);
        desk.screen.set(L + TitleBarProbe.x, T + TitleBarProbe.y, titleBar);
    }
};

// Compares against the plain sum of table value and shift, so it suits only shifts whose sums fit
// the stored type. Slot 0 is left out because it is no part of the pocket table.
void expectPocketsOf(const SharedState& s, int kind, int ox = 0, int oy = 0) {
    for (int slot = 1; slot <= 6; ++slot) {
        EXPECT_EQ(s.geometry.pocketX[slot], kindFacts(kind).pocketX[slot] + ox) << "slot " << slot;
        EXPECT_EQ(s.geometry.pocketY[slot], kindFacts(kind).pocketY[slot] + oy) << "slot " << slot;
    }
}

struct ColourCase {
    const char* name;
    uint32_t kindColour;
    uint32_t confirm;
    uint32_t titleBar;
    int combo;
    TableKind kind;     // KindNone with status nullptr: nothing changes
    const char* status;  // nullptr: the prior status stays
    bool pocketsWritten;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase; without it a failure would print the case as raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ClassifyTable : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ClassifyTable, DecidesByTheProbeColours) {
    const ColourCase& c = GetParam();
    Rig r;
    r.probes(c.kindColour, c.confirm, c.titleBar);
    r.ui.combo = c.combo;
    r.ui.statusText = PriorStatus;
    // Clears the kind but passes the current scale back in. A case expecting KindNone with a
    // selection of 1 thus shows that the tick did not fall back to that selection.
    setKindAndScale(r.state, KindNone, r.state.scalePercent);
    for (int slot = 0; slot <= 6; ++slot) r.state.geometry.pocketX[slot] = r.state.geometry.pocketY[slot] = PriorPocket;

    trackingTick(r.ctx);

    EXPECT_EQ(r.state.currentKind, c.kind);
    EXPECT_EQ(r.ui.statusText, c.status ? c.status : PriorStatus);
    if (c.pocketsWritten) {
        expectPocketsOf(r.state, c.kind);
    } else {
        for (int slot = 1; slot <= 6; ++slot) {
            EXPECT_EQ(r.state.geometry.pocketX[slot], PriorPocket);
            EXPECT_EQ(r.state.geometry.pocketY[slot], PriorPocket);
        }
    }
    // Checked for every case, also those that write slots 1 to 6.
    EXPECT_EQ(r.state.geometry.pocketX[0], PriorPocket) << "slot 0 is the solver's";
    // Whatever was decided, the overlay follows the game window.
    ASSERT_FALSE(r.desk.overlayLog.empty());
    EXPECT_EQ(r.desk.overlayLog.back().kind, OverlayOp::Kind::Place);
    EXPECT_EQ(r.desk.overlayRect.left, L);
    EXPECT_EQ(r.desk.overlayRect.top, T);
    EXPECT_EQ(r.desk.overlayRect.right, L + 800);
}

// The recognised rows keep selection 1, so the colour is seen to win over the list. Matching is
// exact: 0x265A9A confirms the enlarged pool table, 0x265A9B does not. An unconfirmed, near or
// dark colour changes nothing, even with the title bar hidden. Any other colour takes the
// selection as the kind, and the title bar pixel then picks between the unknown and the covered
// status.
const ColourCase colourCases[] = {
    {"SnookerOriginal", 0x1A394E, Background, ColourTitleBar, 1, SnookerOriginal, text::StatusSnookerOriginal, true},
    {"SnookerEnlarged", 0x4F598D, Background, ColourTitleBar, 1, SnookerEnlarged, text::StatusSnookerEnlarged, true},
    {"PoolOriginal", 0x415C94, Background, ColourTitleBar, 1, PoolOriginal, text::StatusPoolOriginal, true},
    {"PoolEnlargedConfirmed", 0x161310, 0x265A9A, ColourTitleBar, 1, PoolEnlarged, text::StatusPoolEnlarged, true},
    {"PoolEnlargedUnconfirmed", 0x161310, 0x265A9B, ColourTitleBar, 1, KindNone, nullptr, false},
    {"PoolEnlargedUnconfirmedCovered", 0x161310, Background, Background, 1, KindNone, nullptr, false},
    {"NearPoolOriginal415D92", 0x415D92, Background, ColourTitleBar, 1, KindNone, nullptr, false},
    {"NearPoolOriginal425C94", 0x425C94, Background, Background, 1, KindNone, nullptr, false},
    {"Dark1F1716", 0x1F1716, Background, ColourTitleBar, 1, KindNone, nullptr, false},
    // The confirm colour alone proves nothing.
    {"ConfirmColourAtKindProbe", 0x265A9A, 0x265A9A, ColourTitleBar, 1, SnookerEnlarged, text::StatusUnknownLayout,
     false},
    {"UnknownLayout", 0x123456, Background, ColourTitleBar, 1, SnookerEnlarged, text::StatusUnknownLayout, false},
    {"Covered", 0x123456, Background, 0x7C5B0E, 2, PoolOriginal, text::StatusCovered, false},
    {"UnknownNoSelection", 0x123456, Background, ColourTitleBar, -1, KindNone, text::StatusUnknownLayout, false},
    {"CoveredNoSelection", 0x000000, Background, Background, -1, KindNone, text::StatusCovered, false},
    {"UnknownLastEntry", 0x123456, Background, ColourTitleBar, 3, PoolEnlarged, text::StatusUnknownLayout, false},
    // A selection the list cannot have must not make a kind out of range.
    {"UnknownBogusSelection", 0x123456, Background, ColourTitleBar, 4, KindNone, text::StatusUnknownLayout, false},
};

// The names become part of the test names, so each row needs a unique one of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClassifyTable, ::testing::ValuesIn(colourCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST(ClassifyTableOffScreen, ProbeOffTheScreenIsNotRecognised) {
    Rig r;
    r.ui.combo = 0;
    // Left edge so far right that every probe is off the 1920-pixel screen.
    r.desk.windows[0].rect = Box{1930, 0, 2730, 600};
    trackingTick(r.ctx);
    // No title bar colour can be read off the screen, so this counts as covered, and the kind
    // comes from selection 0.
    EXPECT_EQ(r.ui.statusText, text::StatusCovered);
    EXPECT_EQ(r.state.currentKind, SnookerOriginal);
}

TEST(ClassifyTableCombo, ManualKindKeepsThePocketsOfTheLastRecognition) {
    Rig r;
    r.probes(ColourPoolOriginal);
    trackingTick(r.ctx);
    ASSERT_EQ(r.state.currentKind, PoolOriginal);

    // An unknown colour makes the second tick take the kind from the selection, while the pockets
    // stay those of the pool table found by the first.
    r.probes(0x123456);
    r.ui.combo = 0;
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.currentKind, SnookerOriginal);
    expectPocketsOf(r.state, PoolOriginal);
}

TEST(ClassifyTableOrigin, ShiftReachesThePocketsAtTheNextRecognisingTick) {
    Rig r;
    r.probes(ColourSnookerOriginal);
    trackingTick(r.ctx);
    expectPocketsOf(r.state, SnookerOriginal);

    // Setting the origin only stores it; a recognising tick adds it to the table values, so pocket
    // 1 goes from 35 to 30 then and not before.
    r.state.geometry.originX = -5;
    r.state.geometry.originY = 10;
    EXPECT_EQ(r.state.geometry.pocketX[1], 35) << "not at once";

    // A tick that recognises nothing does not take the new origin either.
    r.probes(0x1F1716);
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.geometry.pocketX[1], 35);

    r.probes(ColourSnookerOriginal);
    // Overwritten so that the check below can pass only if this tick writes the status again,
    // though the kind has not changed.
    r.ui.statusText = "stale";
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.geometry.pocketX[1], 30);
    expectPocketsOf(r.state, SnookerOriginal, -5, 10);
    EXPECT_EQ(r.ui.statusText, text::StatusSnookerOriginal) << "written again on every recognising tick";
}

TEST(ClassifyTableOrigin, PocketSumsSaturate) {
    Rig r;
    r.probes(ColourSnookerEnlarged);
    // Pocket 1 has x 44, and 32744 still fits 16 bits. Pocket 3 would reach 33681, which stops at
    // 32767 where plain wrapping would give -31855. The y sums stay in range and come out exact:
    // -32700 + 67 = -32633.
    r.state.geometry.originX = 32700;
    r.state.geometry.originY = -32700;
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.geometry.pocketX[1], 32744);
    EXPECT_EQ(r.state.geometry.pocketX[3], 32767);  // 32700 + 981
    EXPECT_EQ(r.state.geometry.pocketY[1], -32633);
    EXPECT_EQ(r.state.geometry.pocketY[5], -32147);
}

struct HeightCase {
    float markRadius;
    int height;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << "radius " << c.markRadius << " height " << c.height; }

class LayoutOverlay : public ::testing::TestWithParam<HeightCase> {};

// The height is pocket 5's y plus the mark radius plus 2, rounded once at the end: 438 + 10.5 + 2
// = 450.5 gives 450, and 438 + 11.5 + 2 = 451.5 gives 452. The capture size stays that of the
// window whatever the radius.
TEST_P(LayoutOverlay, ReachesTwoPixelsBelowTheBottomMiddleMark) {
    Rig r;
    r.probes(ColourSnookerOriginal);  // pocket 5 at y 438
    r.state.markRadius = GetParam().markRadius;
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.captureWidth, 800);
    EXPECT_EQ(r.state.captureHeight, 600);
    EXPECT_EQ(r.desk.overlayRect.left, L);
    EXPECT_EQ(r.desk.overlayRect.top, T);
    EXPECT_EQ(r.desk.overlayRect.right - r.desk.overlayRect.left, 800);
    EXPECT_EQ(r.desk.overlayRect.bottom - r.desk.overlayRect.top, GetParam().height);
}

// Halves go to the even neighbour, like every computed position.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutOverlay,
                         ::testing::Values(HeightCase{0.0f, 440}, HeightCase{10.2f, 450}, HeightCase{12.6f, 453},
                                           HeightCase{10.5f, 450}, HeightCase{11.5f, 452}, HeightCase{16.0f, 456}));

TEST(LayoutOverlayManual, KindChosenBeforeAnyRecognitionGivesAFlatOverlay) {
    Rig r;
    r.probes(0x123456);
    // The selection sets the kind but writes no pockets, so pocket 5 is still at 0 and only the
    // radius and margin remain: 14.6, rounded to 15.
    r.ui.combo = 2;
    r.state.markRadius = 12.6f;
    trackingTick(r.ctx);
    EXPECT_EQ(r.state.currentKind, PoolOriginal);
    EXPECT_EQ(r.state.geometry.pocketY[5], 0);
    EXPECT_EQ(r.desk.overlayRect.bottom - r.desk.overlayRect.top, 15);  // 0 + 12.6 + 2
}

TEST(LayoutOverlayManual, GridShiftedFarUpNeverGivesANegativeHeight) {
    Rig r;
    r.probes(ColourSnookerOriginal);
    // Moves pocket 5 from y 438 to -562, so the computed bottom lies above the window's top and
    // the height is held at 0.
    r.state.geometry.originY = -1000;
    trackingTick(r.ctx);
    EXPECT_EQ(r.desk.overlayRect.bottom - r.desk.overlayRect.top, 0);
}

TEST(PocketTable, PocketsLieInsideTheirReferencePicture) {
    // Relies on the kinds being consecutive values from SnookerOriginal to PoolEnlarged; a kind
    // added outside that range would go unchecked.
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        const TableKind k = static_cast<TableKind>(kind);
        ASSERT_GT(kindFacts(k).width, 0);
        for (int slot = 1; slot <= 6; ++slot) {
            EXPECT_GT(kindFacts(kind).pocketX[slot], 0);
            EXPECT_LT(kindFacts(kind).pocketX[slot], kindFacts(k).width);
            EXPECT_GT(kindFacts(kind).pocketY[slot], 0);
            EXPECT_LT(kindFacts(kind).pocketY[slot], kindFacts(k).height);
        }
        // With the correction, the right-hand corner pockets line up with the
        // left-hand ones.
        EXPECT_EQ(kindFacts(kind).pocketY[3], kindFacts(kind).pocketY[1]) << "kind " << kind;
        EXPECT_EQ(kindFacts(kind).pocketY[6], kindFacts(kind).pocketY[4]) << "kind " << kind;
    }
    // KindNone is a valid argument to kindFacts too and yields an empty size.
    EXPECT_EQ(kindFacts(KindNone).width, 0);
    EXPECT_EQ(kindFacts(KindNone).height, 0);
}

}  // namespace
}  // namespace velmora
