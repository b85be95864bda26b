// Whether screen copies show the overlay (platform/overlay_copies.h), and the
// guard around copies in both cases: where copies leave the overlay out they
// are taken as they stand, with no sentinel and no wait; where they show it,
// only a colour painted at a pixel counts as a mark there. Aims and learning
// run the same either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "fake/splitmix.h"
#include "model/colours.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "platform/overlay_copies.h"
#include "vision/table_learner.h"

namespace velmora {
namespace {

constexpr uint32_t White = 0xFFFFFF;

// --- which colours count as ours at a pixel ------------------------------------

TEST(MarkColours, OnlyAColourPaintedAtAPixelIsOneOfOursThere) {
    MarkColours marks;
    marks.resize(4, 1);
    marks.note(0, ColourRed);
    marks.note(1, ColourTangent);  // the tangent line is drawn in white
    marks.note(2, ColourRed);
    marks.note(2, ColourCyan);

    struct Case {
        size_t pixel;
        uint32_t seen;
        bool ours;
    } const cases[] = {
        {0, ColourRed, true},
        {0, White, false},  // the cue ball under a red ring: the game's own white
        {0, ColourCyan, false},
        {1, White, true},
        {1, ColourRed, false},
        {2, ColourRed, true},
        {2, ColourCyan, true},
        {2, 0xFF000000u | ColourCyan, true},  // the top byte of a copy is ignored
        {3, ColourRed, false},  // nothing painted there
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks.shows(c.pixel, c.seen), c.ours) << "pixel " << c.pixel << " seen " << std::hex << c.seen;

    marks.forget(2);
    EXPECT_FALSE(marks.any(2));
    EXPECT_FALSE(marks.shows(2, ColourRed));
    EXPECT_TRUE(marks.shows(0, ColourRed)) << "forgetting one pixel leaves the others";
    marks.forgetAll();
    EXPECT_FALSE(marks.any(0) || marks.any(1));
}

TEST(MarkColours, PastThePalettesRoomEveryColourCountsAsOurs) {
    MarkColours marks;
    marks.resize(40, 1);
    for (uint32_t k = 0; k < 40; ++k) marks.note(k, 0x100000u + k);
    EXPECT_TRUE(marks.shows(0, 0x100000u));
    EXPECT_FALSE(marks.shows(0, 0x100001u)) << "within the room, colours stay apart";
    // A colour with no room of its own: slower copies, never a mark taken for the game.
    EXPECT_TRUE(marks.shows(39, 0x100027u));
    EXPECT_TRUE(marks.shows(39, White));
}

// --- finding out ---------------------------------------------------------------

TEST(CopiesProbe, TheSentinelShownOrNeverShownDecides) {
    CopiesProbe probe;
    EXPECT_EQ(probe.answer(), OverlayInCopies::Unknown);
    EXPECT_TRUE(probe.guarded()) << "copies are guarded until it is known";
    EXPECT_FALSE(probe.look(true, false)) << "no look before a paint";

    probe.painted();
    EXPECT_FALSE(probe.look(false, false)) << "not shown yet, but it may still show";
    EXPECT_EQ(probe.answer(), OverlayInCopies::Unknown);
    EXPECT_TRUE(probe.look(true, false));
    EXPECT_EQ(probe.answer(), OverlayInCopies::Shown);
    EXPECT_TRUE(probe.guarded());
    EXPECT_FALSE(probe.running());

    // The display changed: asked again, guarded meanwhile, left out in the end.
    probe.painted();
    EXPECT_EQ(probe.answer(), OverlayInCopies::Unknown);
    EXPECT_FALSE(probe.look(false, false));
    EXPECT_TRUE(probe.look(false, true));
    EXPECT_EQ(probe.answer(), OverlayInCopies::LeftOut);
    EXPECT_FALSE(probe.guarded());
    EXPECT_EQ(probe.paints(), 2u);
    EXPECT_STREQ(describeCopies(probe.answer()), "left out of screen copies");

    CopiesProbe told;
    told.know(OverlayInCopies::LeftOut);
    EXPECT_FALSE(told.guarded());
    EXPECT_EQ(told.paints(), 0u) << "known from the system: no sentinel painted";
}

// --- the desktop's copies -------------------------------------------------------

// An overlay over a plain screen, shown, with marks drawn.
struct Desk {
    FakeDesktop desk{300, 200, 0x204020};
    explicit Desk(bool leftOut) {
        desk.overlayLeftOutOfCopies = leftOut;
        desk.createOverlay();
        desk.placeOverlay(0, 0, 300, 200);
        desk.clearOverlay();
        desk.showOverlay();
    }
    Image copy(int l, int t, int w, int h) {
        Image img;
        desk.captureScreen(l, t, w, h, img);
        return img;
    }
};

TEST(OverlayCopies, LeftOutCopiesAreTakenAsTheyStand) {
    Desk d(true);
    EXPECT_EQ(d.desk.copiesProbe.answer(), OverlayInCopies::LeftOut);
    d.desk.overlayCircle(50, 50, 10, ColourRed);
    d.desk.overlayLine(0, 50, 100, 50, ColourYellow);
    const Image img = d.copy(0, 0, 120, 120);
    EXPECT_EQ(img.pixelAt(60, 50), 0x204020) << "the screen beneath, never a mark";
    EXPECT_EQ(d.desk.guardSentinelPaints, 0);
    EXPECT_EQ(d.desk.guardLooks, 0);
    EXPECT_EQ(d.desk.screenPixel(40, 50), 0x204020u);
    EXPECT_EQ(d.desk.guardLooks, 0);
}

TEST(OverlayCopies, ShownCopiesGetTheScreenBeneathOnlyWhereAMarkColourShows) {
    Desk d(false);
    EXPECT_EQ(d.desk.copiesProbe.answer(), OverlayInCopies::Shown);
    // A white cue ball under a red ring, and the white tangent line elsewhere.
    for (int y = 40; y <= 60; ++y)
        for (int x = 40; x <= 60; ++x) d.desk.screen.set(x, y, White);
    d.desk.overlayCircle(50, 50, 10, ColourRed);
    d.desk.overlayLine(150, 20, 250, 20, ColourTangent);

    // The ring's own pixels show red: taken off, read beneath.
    Image img = d.copy(30, 30, 41, 41);
    EXPECT_EQ(d.desk.guardLooks, 2);
    EXPECT_EQ(img.pixelAt(20, 10), static_cast<int32_t>(White)) << "the ball's white beneath the ring's top";

    // The game repaints the ball where the ring lay, in the game's white, and
    // the overlay is cleared: white there is the game's, not the tangent's.
    d.desk.clearOverlay();
    const int looks = d.desk.guardLooks;
    img = d.copy(30, 30, 41, 41);
    EXPECT_EQ(d.desk.guardLooks, looks) << "game white where only red was painted is no mark";
    EXPECT_EQ(img.pixelAt(20, 10), static_cast<int32_t>(White));

    // Where the tangent line is drawn, white is ours.
    d.desk.overlayLine(150, 20, 250, 20, ColourTangent);
    img = d.copy(140, 10, 20, 20);
    EXPECT_EQ(d.desk.guardLooks, looks + 2);
    EXPECT_EQ(img.pixelAt(15, 10), 0x204020) << "the cloth beneath the tangent line";
}

// --- the rules on both desktops ------------------------------------------------

constexpr uint32_t GamePid = 4242;
constexpr int L = 40, T = 30;
constexpr TableKind Kind = PoolOriginal;
constexpr double Radius = 12.6;

// What a session of aims and learning did, for comparing two desktops.
struct Outcome {
    std::vector<Point> cursorMoves;
    std::vector<std::string> statuses;
    std::vector<uint32_t> reference;  // the picture in use at the end
    int captures = 0;
    int marksOffEvents = 0;  // times the program was told marks it met are off
};

// The program with the hotkey trigger beside the game: learning moments with
// eight balls, aims at balls with their marks on the screen, the bank-shot
// lines, aims under them, shots, more learning.
Outcome playSession(FakeDesktop& desk) {
    FakeMainWindow ui;
    ui.trigger = TriggerHotkey;
    const Image table = renderEmptyTable(Kind);
    desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
    desk.paint(table, L, T);
    desk.cursor = Point{990, 690};
    App app(desk, ui);
    Outcome out;
    EXPECT_TRUE(app.loadMainWindow());
    for (int k = 1; k <= 4; ++k) app.pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
    app.startAimer();

    uint64_t seed = 7;
    std::vector<Point> balls;
    const auto moment = [&] {
        desk.paint(table, L, T);
        balls.clear();
        for (int b = 0; b < 6; ++b) {
            const Point c{120 + b * 100 + static_cast<int>(mixBits(++seed) % 40),
                          120 + static_cast<int>(mixBits(++seed) % 250)};
            balls.push_back(c);
            const uint32_t colour = b == 0 ? White : static_cast<uint32_t>(mixBits(++seed)) & 0xFFFFFF;
            for (int j = -13; j <= 13; ++j)
                for (int i = -13; i <= 13; ++i)
                    if (i * i + j * j <= Radius * Radius) desk.screen.set(L + c.x + i, T + c.y + j, colour);
        }
    };
    // The message loop between two events: the overlay's looks, and the
    // program told when marks it met are off (nothing to do where copies
    // leave the overlay out or show our paints at once).
    const auto loop = [&] {
        for (int turn = 0; turn < 6; ++turn) {
            desk.settle();
            for (int n = desk.takeMarksOffEvents(); n > 0; --n) {
                ++out.marksOffEvents;
                app.onMarksOff();
            }
        }
    };
    const auto aimAt = [&](Point ball) {
        desk.cursor = Point{L + ball.x + 2, T + ball.y};
        app.onHotkey(1);  // F2
        loop();
    };
    const auto shot = [&] {
        app.onMouseEvent(MouseLeftUp, desk.cursor);
        loop();
    };
    const auto tick = [&](TimerId id) {
        app.onTimer(id);
        loop();
    };

    const auto oneBall = [&](Point c) {
        desk.paint(table, L, T);
        for (int j = -13; j <= 13; ++j)
            for (int i = -13; i <= 13; ++i)
                if (i * i + j * j <= Radius * Radius) desk.screen.set(L + c.x + i, T + c.y + j, 0xF0F0F0);
    };
    for (int round = 0; round < 4; ++round) {
        for (int n = 0; n < 3; ++n) {
            moment();
            tick(TimerId::Timer1);
            out.statuses.push_back(ui.statusText);
        }
        if (round == 0) {
            // The first aim's bank lines (the last target still at the window's
            // corner) run along the ball's row to the window's left edge: a copy
            // that saw them would find no left edge of the ball moved under them.
            oneBall(Point{300, 162});
            aimAt(Point{300, 162});
            app.onHotkey(2);
            loop();
            tick(TimerId::Tzd);  // the bank-shot lines drawn
            oneBall(Point{305, 162});
            aimAt(Point{305, 162});
            shot();
        }
        aimAt(balls[1]);
        aimAt(balls[2]);          // under the marks of the first aim's pocket lines, maybe
        app.onHotkey(2);          // F3: bank lines between the last two balls
        loop();
        aimAt(balls[1]);          // under the bank lines
        tick(TimerId::Tzd);
        tick(TimerId::Timer1);  // a tracking tick with the marks on the screen
        out.statuses.push_back(ui.statusText);
        shot();
        tick(TimerId::Tzd);
    }
    out.cursorMoves = desk.cursorMoves;
    out.reference.assign(app.pictures().reference[Kind].pixels.begin(), app.pictures().reference[Kind].pixels.end());
    out.captures = desk.captures;
    return out;
}

TEST(OverlayCopies, AimsAndLearningAreTheSameWhetherCopiesShowTheOverlayOrNot) {
    FakeDesktop shown(1000, 700, 0x202020), leftOut(1000, 700, 0x202020);
    shown.overlayLeftOutOfCopies = false;
    leftOut.overlayLeftOutOfCopies = true;
    const Outcome a = playSession(shown), b = playSession(leftOut);

    EXPECT_EQ(shown.overlayInCopies(), OverlayInCopies::Shown);
    EXPECT_EQ(leftOut.overlayInCopies(), OverlayInCopies::LeftOut);
    // The session puts our marks into copies where they are shown, or the
    // comparison below would prove nothing.
    EXPECT_GT(shown.copiesMeetingMarks, 0);
    EXPECT_GT(shown.guardLooks, 0);

    EXPECT_EQ(leftOut.copiesMeetingMarks, 0);
    EXPECT_EQ(leftOut.guardSentinelPaints, 0);
    EXPECT_EQ(leftOut.guardLooks, 0);
    EXPECT_EQ(leftOut.copiesProbe.paints(), 1u) << "one sentinel pixel to find out, at start";

    ASSERT_FALSE(a.cursorMoves.empty());
    EXPECT_EQ(a.cursorMoves, b.cursorMoves);
    EXPECT_EQ(a.statuses, b.statuses);
    EXPECT_EQ(a.captures, b.captures);
    EXPECT_TRUE(a.reference == b.reference) << "the same empty table learned";
}

// Where our paints reach copies only once the program is back in its loop
// (Wine), a read that meets marks it cannot see beneath is refused at once:
// nothing waits for the screen, the marks go off over the loop's next turns,
// and the aim or the learning step runs again when told. The session lands
// every aim where the other desktops land it and learns the same table.
TEST(OverlayCopies, RefusedReadsRunAgainOnceTheMarksAreOffWithTheSameAimsAndLearning) {
    FakeDesktop lagging(1000, 700, 0x202020), leftOut(1000, 700, 0x202020), atOnce(1000, 700, 0x202020);
    lagging.overlayLeftOutOfCopies = false;
    lagging.overlayPaintsLag = true;
    atOnce.overlayLeftOutOfCopies = false;
    const Outcome a = playSession(lagging), b = playSession(leftOut), c = playSession(atOnce);

    // Reads were refused, and the program was told each time the marks went off.
    EXPECT_GT(lagging.refusedReads, 0);
    EXPECT_GT(a.marksOffEvents, 0);
    EXPECT_GT(lagging.guardSentinelPaints, 0);
    EXPECT_EQ(b.marksOffEvents, 0);
    EXPECT_EQ(c.marksOffEvents, 0) << "paints seen at once: no read is refused";
    EXPECT_EQ(atOnce.refusedReads, 0);
    EXPECT_FALSE(lagging.takingMarksOff()) << "the marks are back at the end";

    ASSERT_FALSE(b.cursorMoves.empty());
    EXPECT_EQ(a.cursorMoves, b.cursorMoves);
    EXPECT_EQ(c.cursorMoves, b.cursorMoves);
    EXPECT_EQ(a.statuses, b.statuses);
    EXPECT_TRUE(a.reference == b.reference) << "the same empty table learned, no mark of ours in it";
    EXPECT_TRUE(c.reference == b.reference);
}

// Marks of ours on the screen at learning steps (as a cleared aim's may stay
// there until the window beneath repaints): a step whose copy is refused runs
// again once they are off, and learns what the other desktops learn, never a
// mark of ours.
TEST(OverlayCopies, ALearningStepRefusedForOurMarksRunsAgainAndNeverLearnsThem) {
    struct Learned {
        int accepted = 0, marksOff = 0;
        std::vector<uint32_t> reference;
    };
    const auto learn = [](FakeDesktop& desk) {
        FakeMainWindow ui;
        const Image table = renderEmptyTable(Kind);
        desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
        App app(desk, ui);
        Learned out;
        EXPECT_TRUE(app.loadMainWindow());
        for (int k = 1; k <= 4; ++k) app.pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
        app.startAimer();
        desk.showOverlay();
        uint64_t seed = 11;
        for (int step = 0; step < 40; ++step) {
            desk.paint(table, L, T);
            for (int b = 0; b < 5; ++b) {
                const int cx = 120 + static_cast<int>(mixBits(++seed) % 560), cy = 120 + static_cast<int>(mixBits(++seed) % 300);
                for (int j = -12; j <= 12; ++j)
                    for (int i = -12; i <= 12; ++i)
                        if (i * i + j * j <= 144) desk.screen.set(L + cx + i, T + cy + j, 0x30A0F0);
            }
            // A ring and a line of ours over the cloth, in the game window's frame.
            desk.clearOverlay();
            desk.overlayCircle(400, 250 + static_cast<float>(step % 5), 30, ColourRed);
            desk.overlayLine(200, 330, 600, 330, ColourCyan);
            app.onTimer(TimerId::Timer1);
            for (int turn = 0; turn < 6; ++turn) {
                desk.settle();
                for (int n = desk.takeMarksOffEvents(); n > 0; --n, ++out.marksOff) app.onMarksOff();
            }
        }
        const TableLearner* model = app.pictures().learning[Kind].model.get();
        out.accepted = model ? model->acceptedCaptures() : 0;
        out.reference.assign(app.pictures().reference[Kind].pixels.begin(), app.pictures().reference[Kind].pixels.end());
        return out;
    };
    FakeDesktop lagging(1000, 700, 0x202020), leftOut(1000, 700, 0x202020), atOnce(1000, 700, 0x202020);
    lagging.overlayLeftOutOfCopies = false;
    lagging.overlayPaintsLag = true;
    atOnce.overlayLeftOutOfCopies = false;
    const Learned a = learn(lagging), b = learn(leftOut), c = learn(atOnce);

    EXPECT_GT(lagging.refusedReads, 0);
    EXPECT_GT(a.marksOff, 0);
    EXPECT_GT(atOnce.copiesMeetingMarks, 0) << "the marks were in the learner's copies";
    ASSERT_GT(b.accepted, 0);
    EXPECT_EQ(a.accepted, b.accepted);
    EXPECT_EQ(c.accepted, b.accepted);
    EXPECT_TRUE(a.reference == b.reference);
    EXPECT_TRUE(c.reference == b.reference);
    for (uint32_t p : a.reference) ASSERT_TRUE(p != ColourRed && p != ColourCyan) << "a mark of ours learned as table";
}

// A mark of ours over the layout's probe point, with the read refused: the
// tick leaves the kind as it was, not recognised at that tick (no learning
// step runs on it) and tells nothing new; once the mark is off, the next tick
// recognises the layout again.
TEST(OverlayCopies, AProbeReadRefusedForOurMarkLeavesTheKindAsItWas) {
    FakeDesktop desk(1000, 700, 0x202020);
    desk.overlayLeftOutOfCopies = false;
    desk.overlayPaintsLag = true;
    FakeMainWindow ui;
    desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
    desk.paint(renderEmptyTable(Kind), L, T);
    App app(desk, ui);
    ASSERT_TRUE(app.loadMainWindow());
    for (int k = 1; k <= 4; ++k) app.pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
    app.startAimer();
    app.onTimer(TimerId::Timer1);
    ASSERT_TRUE(app.state().kindRecognised);
    ASSERT_EQ(app.state().currentKind, Kind);
    const std::string status = ui.statusText;

    desk.showOverlay();
    const ProbePoint probe = scaledProbe(KindProbe, 100);
    desk.overlayLine(static_cast<float>(probe.x - 20), static_cast<float>(probe.y), static_cast<float>(probe.x + 20),
                     static_cast<float>(probe.y), ColourYellow);
    const int refused = desk.refusedReads;
    app.onTimer(TimerId::Timer1);
    EXPECT_GT(desk.refusedReads, refused);
    EXPECT_FALSE(app.state().kindRecognised);
    EXPECT_EQ(app.state().currentKind, Kind);
    EXPECT_EQ(ui.statusText, status);

    desk.settle();
    desk.settle();
    EXPECT_EQ(desk.takeMarksOffEvents(), 1);
    app.onTimer(TimerId::Timer1);
    EXPECT_TRUE(app.state().kindRecognised);
    EXPECT_EQ(app.state().currentKind, Kind);
}

// One read on a lagging desktop, step by step: refused while the marks go off
// (rows and pixels too), answered beneath them once they are off, the marks
// back two turns later; a change of the overlay on the way puts them back and
// tells the program to ask again.
TEST(OverlayCopies, MarksGoOffOverTheLoopsTurnsAndComeBack) {
    Desk d(false);
    d.desk.overlayPaintsLag = true;
    d.desk.overlayCircle(50, 50, 10, ColourRed);
    Image img;
    const auto copy = [&] { return d.desk.captureScreen(30, 30, 41, 41, img); };
    uint32_t pixel = 0;
    const Point onRing{60, 50};

    EXPECT_FALSE(copy()) << "the ring in the copy, nothing kept beneath: refused";
    EXPECT_TRUE(d.desk.takingMarksOff());
    EXPECT_EQ(d.desk.guardSentinelPaints, 1);
    EXPECT_EQ(d.desk.takeMarksOffEvents(), 0);
    d.desk.settle();  // the sentinel on the screen
    EXPECT_FALSE(copy()) << "marks on their way off: the read waits its turn";
    Image rows;
    EXPECT_FALSE(d.desk.captureScreenRows(0, 100, {50}, rows));
    EXPECT_FALSE(d.desk.screenPixels(&onRing, 1, &pixel));
    EXPECT_EQ(d.desk.takeMarksOffEvents(), 0);
    d.desk.settle();  // the key on the screen: off
    EXPECT_EQ(d.desk.takeMarksOffEvents(), 1);
    EXPECT_TRUE(copy());
    EXPECT_EQ(img.pixelAt(30, 20), 0x204020) << "the cloth beneath the ring";
    EXPECT_TRUE(d.desk.screenPixels(&onRing, 1, &pixel));
    EXPECT_EQ(pixel, 0x204020u);
    EXPECT_EQ(d.desk.guardLooks, 2) << "one look per step, between the program's turns";
    d.desk.settle();
    d.desk.settle();
    EXPECT_FALSE(d.desk.takingMarksOff());
    EXPECT_FALSE(copy()) << "the ring back on the screen, and in the copy";

    // A mark drawn while they go off: they are back, and the program is told.
    d.desk.settle();
    EXPECT_TRUE(d.desk.takingMarksOff());
    d.desk.overlayLine(0, 10, 30, 10, ColourYellow);
    EXPECT_FALSE(d.desk.takingMarksOff());
    EXPECT_EQ(d.desk.takeMarksOffEvents(), 1);
}

// An aim whose copy is refused changes nothing until the marks are off: no
// cursor move, no record, the aim state as it was; then it lands where an aim
// with nothing in the way lands. The shot's release drops an aim that waits.
// What comes between an aim refused for our marks and their going off.
enum class Meanwhile { Nothing, Shot, TickAwayFromTheLastTarget };

TEST(OverlayCopies, AnAimWaitingForTheMarksChangesNothingUntilTheyAreOff) {
    for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Shot, Meanwhile::TickAwayFromTheLastTarget}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        FakeDesktop desk(1000, 700, 0x202020);
        desk.overlayLeftOutOfCopies = false;
        desk.overlayPaintsLag = true;
        FakeMainWindow ui;
        ui.trigger = TriggerHotkey;
        desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
        desk.paint(renderEmptyTable(Kind), L, T);
        // The second ball lies beyond three radii of the first, under the
        // first aim's ghost-ball rings.
        const Point ball{300, 200};
        const Point other{346, 200};
        const bool elsewhere = meanwhile == Meanwhile::TickAwayFromTheLastTarget;
        for (const Point c : {ball, other})
            for (int j = -13; j <= 13; ++j)
                for (int i = -13; i <= 13; ++i)
                    if (i * i + j * j <= Radius * Radius) desk.screen.set(L + c.x + i, T + c.y + j, 0xF0F0F0);
        App app(desk, ui);
        ASSERT_TRUE(app.loadMainWindow());
        for (int k = 1; k <= 4; ++k) app.pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
        app.startAimer();
        app.onTimer(TimerId::Timer1);
        desk.cursor = Point{L + ball.x + 2, T + ball.y};
        app.onHotkey(1);
        ASSERT_FALSE(desk.cursorMoves.empty()) << "the first aim has nothing of ours in its way";
        const std::vector<Point> firstMoves = desk.cursorMoves;
        const int logged = app.state().aimLog.count;

        // Again, under the first aim's marks, with nothing kept beneath them:
        // at the same ball, or at the other one.
        const Point second = elsewhere ? other : ball;
        desk.cursor = Point{L + second.x + 2, T + second.y};
        app.onHotkey(1);
        ASSERT_EQ(app.state().deferred.aim, DeferredReads::Aim::Hotkey);
        EXPECT_EQ(desk.cursorMoves, firstMoves);
        EXPECT_EQ(app.state().aimLog.count, logged);
        desk.settle();
        desk.settle();
        if (meanwhile == Meanwhile::Shot) {
            app.onMouseEvent(MouseLeftUp, desk.cursor);
            EXPECT_EQ(app.state().deferred.aim, DeferredReads::Aim::None);
        }
        if (elsewhere) {
            // The tracking tick finds the cursor away from the first aim's
            // target and ends that aim; the one asked since still waits.
            app.onTimer(TimerId::Tzd);
            EXPECT_FALSE(app.state().aim.aimActive);
            EXPECT_EQ(app.state().deferred.aim, DeferredReads::Aim::Hotkey);
            desk.settle();
        }
        ASSERT_EQ(desk.takeMarksOffEvents(), 1);
        app.onMarksOff();
        if (meanwhile == Meanwhile::Shot) {
            EXPECT_EQ(desk.cursorMoves, firstMoves) << "no aim after the shot";
            EXPECT_FALSE(app.state().aim.aimActive);
            continue;
        }
        EXPECT_EQ(app.state().aimLog.count, logged + 1);
        ASSERT_GT(desk.cursorMoves.size(), firstMoves.size());
        EXPECT_EQ(app.state().deferred.aim, DeferredReads::Aim::None);
        EXPECT_TRUE(app.state().aim.aimActive);
        if (!elsewhere) {
            EXPECT_EQ(desk.cursorMoves.back(), firstMoves.back()) << "the same aim point";
        } else {
            EXPECT_FALSE(desk.cursorMoves.back() == firstMoves.back());
            EXPECT_EQ(app.state().aim.targetX, other.x) << "the aim is the other ball's";
            EXPECT_EQ(app.state().aim.targetY, other.y);
        }
    }
}

}  // namespace
}  // namespace velmora
