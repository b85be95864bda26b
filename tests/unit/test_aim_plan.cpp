// The aim as a value: worked cases of the plans, with no desktop at all. The
// expected points are worked out here from the ghost-ball rule (two radii
// beyond the ball from the pocket, a half rounded to even), not by the code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "model/colours.h"
#include "rules/aim/aim_plan.h"

namespace velmora {
namespace {

constexpr float R = 10.2f;

// The snooker pocket table with no origin shift; slot 0 (the previous aim) at (0, 0).
ShotInput snooker(int tx, int ty) {
    ShotInput in;
    in.pocketX = {0, 35, 400, 765, 35, 400, 765};
    in.pocketY = {0, 58, 50, 58, 430, 438, 430};
    in.targetX = tx;
    in.targetY = ty;
    in.radius = R;
    in.clothInset = 2;
    in.windowLeft = 120;
    in.windowTop = 80;
    return in;
}

Point ghost(const ShotInput& in, int slot) {
    const double dx = in.targetX - in.pocketX[static_cast<size_t>(slot)];
    const double dy = in.targetY - in.pocketY[static_cast<size_t>(slot)];
    const double d = std::hypot(dx, dy);
    const double r2 = 2.0 * static_cast<double>(R);
    return Point{static_cast<int32_t>(std::nearbyint(in.targetX + r2 * dx / d)),
                 static_cast<int32_t>(std::nearbyint(in.targetY + r2 * dy / d))};
}

size_t count(const std::vector<Mark>& marks, uint32_t colour) {
    size_t n = 0;
    for (const Mark& m : marks) n += m.colour == colour ? 1 : 0;
    return n;
}

TEST(AimPlan, ANewAimTakesTheNearestPocketItsGhostBallPointAndTheCursorThere) {
    struct Case {
        int tx, ty;
        int slot;
    } const cases[] = {
        {400, 300, 5},  // nearer the bottom cushion
        {400, 200, 2},
        {100, 100, 1},
        {700, 400, 6},
        {400, 244, 2},  // 194 from pocket 2, 194 from pocket 5: the lower slot wins the tie
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tx << "," << c.ty);
        const ShotInput in = snooker(c.tx, c.ty);
        const AimPlan plan = planAim(in);
        EXPECT_EQ(plan.slot, c.slot);
        for (int k = 0; k <= 6; ++k) {
            const Point g = ghost(in, k);
            EXPECT_EQ(plan.aimPointX[static_cast<size_t>(k)], g.x) << k;
            EXPECT_EQ(plan.aimPointY[static_cast<size_t>(k)], g.y) << k;
        }
        const Point aim = ghost(in, c.slot);
        EXPECT_TRUE(plan.placeCursor);
        EXPECT_EQ(plan.cursor, (Point{aim.x + 120, aim.y + 80}));
        // The target, six aim points, the previous aim, the shot line.
        ASSERT_EQ(plan.marks.size(), 9u);
        EXPECT_EQ(plan.marks[0], (Mark{Mark::Kind::Circle, static_cast<float>(c.tx), static_cast<float>(c.ty), R, 0,
                                       ColourRed}));
        EXPECT_EQ(plan.marks[8], (Mark{Mark::Kind::Line, static_cast<float>(in.pocketX[static_cast<size_t>(c.slot)]),
                                       static_cast<float>(in.pocketY[static_cast<size_t>(c.slot)]),
                                       static_cast<float>(aim.x), static_cast<float>(aim.y), ColourCyan}));
        EXPECT_TRUE(plan.show);
    }
}

TEST(AimPlan, SettingsOffsetsAndABallOnAPocketShapeThePlan) {
    ShotInput in = snooker(400, 300);
    in.settings.showGuides = false;
    in.settings.moveCursor = false;
    AimPlan plan = planAim(in);
    EXPECT_TRUE(plan.marks.empty());
    EXPECT_FALSE(plan.show);
    EXPECT_FALSE(plan.placeCursor);

    in = snooker(400, 300);
    in.nudgeX = -3;
    in.nudgeY = 2;
    in.windowLeft = 32760;  // the screen sum saturates instead of wrapping
    plan = planAim(in);
    const Point aim = ghost(in, 5);
    EXPECT_EQ(plan.cursor, (Point{32767, aim.y + 80 + 2}));

    // The ball on pocket 5's centre: no direction, the slot keeps its point.
    in = snooker(400, 438);
    in.aimPointX[5] = 11;
    in.aimPointY[5] = 22;
    plan = planAim(in);
    EXPECT_EQ(plan.slot, 5);
    EXPECT_EQ(plan.aimPointX[5], 11);
    EXPECT_EQ(plan.aimPointY[5], 22);
}

// With the whole table known: a ball in the way of the nearest pocket.
TEST(AimPlan, TheSmarterChoiceAndThePotMarksSeeTheBallsInTheWay) {
    ShotInput in = snooker(400, 300);
    in.balls.scanned = true;
    in.balls.count = 3;
    const int16_t xs[3] = {400, 400, 300};  // the target, a blocker before pocket 5, the cue ball
    const int16_t ys[3] = {300, 370, 200};
    std::copy(xs, xs + 3, in.balls.x);
    std::copy(ys, ys + 3, in.balls.y);
    in.balls.cue = 2;

    AimPlan plan = planAim(in);
    EXPECT_EQ(plan.slot, 5);  // no choice on: the nearest, blocked or not
    EXPECT_EQ(count(plan.marks, ColourBlocked), 0u);

    in.settings.table[static_cast<size_t>(TableOption::PotMarks)] = true;
    plan = planAim(in);
    EXPECT_EQ(plan.slot, 5);
    EXPECT_EQ(plan.marks[5].colour, ColourBlocked);  // pocket 5's aim-point circle
    EXPECT_GE(count(plan.marks, ColourBlocked), 1u);

    in.settings.table[static_cast<size_t>(TableOption::SmartPocket)] = true;
    plan = planAim(in);
    EXPECT_NE(plan.slot, 5);
    EXPECT_TRUE(potCheckOf(in, plan.slot).makeable);
    EXPECT_FALSE(potCheckOf(in, 5).makeable);

    in.settings.table[static_cast<size_t>(TableOption::CueLine)] = true;
    plan = planAim(in);
    const PotCheck pot = potCheckOf(in, plan.slot);
    ASSERT_EQ(count(plan.marks, ColourCuePath), 1u);
    const Mark& cueLine = plan.marks.back();
    EXPECT_EQ(cueLine, (Mark{Mark::Kind::Line, 300, 200, static_cast<float>(pot.ghost.x),
                             static_cast<float>(pot.ghost.y), ColourCuePath}));
}

TEST(AimPlan, TheFollowStepTakesTheAimPointNearestTheCursor) {
    ShotInput in = snooker(400, 300);
    const AimPlan aim = planAim(in);
    in.aimPointX = aim.aimPointX;
    in.aimPointY = aim.aimPointY;
    in.slot = aim.slot;  // 5
    struct Case {
        const char* what;
        Point cursor;
        int slot;
        int placements;
    } const cases[] = {
        // 20.4 from the previous aim's point (416, 312), 20 from pocket 5's
        // (400, 280): the running best is kept rounded, so slot 0 stays.
        {"on the ball", {400, 300}, 0, 1},
        {"on pocket 2's aim point", {aim.aimPointX[2], aim.aimPointY[2]}, 2, 2},
        {"a few pixels off pocket 5's aim point", {aim.aimPointX[5] + 4, aim.aimPointY[5] - 3}, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FollowPlan plan = planFollow(in, c.cursor.x, c.cursor.y);
        EXPECT_EQ(plan.slot, c.slot);
        EXPECT_EQ(plan.cursorPlacements, c.placements);
        EXPECT_EQ(plan.cursor, (Point{aim.aimPointX[static_cast<size_t>(c.slot)] + 120,
                                      aim.aimPointY[static_cast<size_t>(c.slot)] + 80}));
        // The old pocket's line in red, the new one's in cyan, then the pockets
        // and their aim points, then the previous aim.
        // Slot 0 chosen: its pocket (the previous aim) ringed in yellow too.
        ASSERT_EQ(plan.marks.size(), c.slot == 0 ? 16u : 15u);
        EXPECT_EQ(plan.marks[0].colour, ColourRed);
        EXPECT_EQ(plan.marks[0].a, 400.0f);
        EXPECT_EQ(plan.marks[0].b, 438.0f);
        EXPECT_EQ(plan.marks[1].colour, ColourCyan);
        EXPECT_EQ(plan.marks[1].c, static_cast<float>(aim.aimPointX[static_cast<size_t>(c.slot)]));
        EXPECT_EQ(plan.marks.back().colour, ColourYellow);
    }
    in.settings.moveCursor = false;
    EXPECT_EQ(planFollow(in, 400, 300).cursorPlacements, 0);
}

// The two bank models are one: lines to the mirror images in the pocket lines,
// or the paths the ball runs at the rails.
TEST(AimPlan, BankLinesInThePocketLinesAndAtTheRails) {
    const ShotInput in = snooker(400, 300);
    const Spot t{400, 300}, q{200, 150};
    const std::vector<Mark> mirrored = bankMarks(in, t, q, false);
    ASSERT_EQ(mirrored.size(), 9u);
    const float want[8][4] = {{400, 300, 200, -34},  {400, 300, 200, 710},  {400, 300, -130, 150},
                              {400, 300, 1330, 150}, {200, 150, 400, -184}, {200, 150, 400, 560},
                              {200, 150, -330, 300}, {200, 150, 1130, 300}};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(mirrored[i], (Mark{Mark::Kind::Line, want[i][0], want[i][1], want[i][2], want[i][3], ColourYellow}))
            << i;
    EXPECT_EQ(mirrored[8], (Mark{Mark::Kind::Line, 200, 150, 400, 300, ColourMagenta}));

    // At the rails every path's legs meet at a point on a rail.
    const Rails rails = railsOf(in);
    const std::vector<Mark> paths = bankMarks(in, t, q, true);
    ASSERT_GT(paths.size(), 1u);
    EXPECT_EQ(paths.back(), mirrored.back());
    for (const Mark& m : paths) {
        if (m.colour != ColourYellow || m.a != 400.0f || m.b != 300.0f) continue;
        const bool onRail = std::abs(m.c - rails.left) < 1e-3 || std::abs(m.c - rails.right) < 1e-3 ||
                            std::abs(m.d - rails.top) < 1e-3 || std::abs(m.d - rails.bottom) < 1e-3;
        EXPECT_TRUE(onRail) << m.c << "," << m.d;
    }
}

// The tick's memo compares snapshots: a change in any field the tick reads
// must make two snapshots differ.
TEST(AimPlan, TickSnapshotsDifferInEveryFieldTheTickReads) {
    const std::vector<std::pair<const char*, std::function<void(TickInput&)>>> changes = {
        {"target", [](TickInput& t) { t.shot.targetY += 1; }},
        {"pocket", [](TickInput& t) { t.shot.pocketX[3] += 1; }},
        {"aim point", [](TickInput& t) { t.shot.aimPointY[0] += 1; }},
        {"slot", [](TickInput& t) { t.shot.slot = 2; }},
        {"radius", [](TickInput& t) { t.shot.radius = 10.3f; }},
        {"cloth inset", [](TickInput& t) { t.shot.clothInset = 3; }},
        {"a ball", [](TickInput& t) { t.shot.balls.x[0] += 1; }},
        {"the cue ball", [](TickInput& t) { t.shot.balls.cue = 0; }},
        {"window", [](TickInput& t) { t.shot.windowTop += 1; }},
        {"nudge", [](TickInput& t) { t.shot.nudgeX = 1; }},
        {"guides", [](TickInput& t) { t.shot.settings.showGuides = false; }},
        {"cursor setting", [](TickInput& t) { t.shot.settings.moveCursor = false; }},
        {"trigger", [](TickInput& t) { t.shot.settings.triggerMode = 2; }},
        {"whole-table choice", [](TickInput& t) { t.shot.settings.table[4] = true; }},
        {"cursor", [](TickInput& t) { t.cursorX += 1; }},
        {"process", [](TickInput& t) { t.processId = 7; }},
        {"window size", [](TickInput& t) { t.windowHeight = 1; }},
        {"kind", [](TickInput& t) { t.kind = 2; }},
        {"scale", [](TickInput& t) { t.scalePercent = 125; }},
        {"locating", [](TickInput& t) { t.locating = true; }},
        {"aim active", [](TickInput& t) { t.aimActive = false; }},
        {"bank mode", [](TickInput& t) { t.bankShotMode = true; }},
        {"previous target", [](TickInput& t) { t.prevTargetX = 5; }},
        {"saved aim", [](TickInput& t) { t.savedAimY = 5; }},
        {"origin", [](TickInput& t) { t.originX = 5; }},
    };
    TickInput base;
    base.shot = snooker(400, 300);
    base.shot.balls.scanned = true;
    base.shot.balls.count = 1;
    base.aimActive = true;
    for (const auto& [what, change] : changes) {
        TickInput changed = base;
        ASSERT_TRUE(changed == base);
        change(changed);
        EXPECT_FALSE(changed == base) << what;
    }
    // Beyond the balls found, nothing of the scan counts.
    TickInput stale = base;
    stale.shot.balls.x[5] = 99;
    EXPECT_TRUE(stale == base);
}

}  // namespace
}  // namespace velmora
