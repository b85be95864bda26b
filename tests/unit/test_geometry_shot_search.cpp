// Kicks, combinations, the difficulty score and scratches on a plain table.
// The expected points are worked out by hand from mirror images about the
// rails (written as the sums they come from), not by the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/shot_search.h"

namespace velmora {
namespace {

constexpr double R = 10.0;
constexpr double Pi = 3.14159265358979323846;
const Rails Table{100, 100, 700, 400};
// Corner pockets 10 px outside the rails' corners, middles 15 px above and below.
const std::array<Spot, PocketCount> Pockets = {
    Spot{90, 90}, Spot{400, 85}, Spot{710, 90}, Spot{90, 410}, Spot{400, 415}, Spot{710, 410}};

double deg(double rad) { return rad * 180.0 / Pi; }

// A window with nothing in the way, asin(tol / L) to each side, as closely as
// the walk and the halvings measure it: a step of the bound, halved
// WindowBisections times, on each side.
void expectFullWindow(double window, double tolerance, double unfolded) {
    const double side = deg(std::asin(tolerance / unfolded));
    EXPECT_LE(window, 2 * side + 1e-9);
    EXPECT_GE(window, 2 * side - 2 * side / (WindowSteps * (1 << WindowBisections)));
}

KickInput kickTo(Spot cue, Spot aim, Spot potDirection, std::vector<Spot> others = {}) {
    KickInput in;
    in.cue = cue;
    in.aim = aim;
    in.potDirection = potDirection;
    in.target = Spot{aim.x + 2 * R * potDirection.x, aim.y + 2 * R * potDirection.y};
    in.radius = R;
    in.rails = Table;
    in.mouths = mouthsOf(Pockets, R);
    for (Spot s : others) in.others[in.otherCount++] = s;
    return in;
}

void expectSpot(Spot got, double x, double y) {
    EXPECT_NEAR(got.x, x, 1e-9);
    EXPECT_NEAR(got.y, y, 1e-9);
}

TEST(PocketMouths, ALegFallsOnlyWhenItComesNearerThanItStartedWithinThreeRadii) {
    const Mouths m = mouthsOf(Pockets, R);
    EXPECT_DOUBLE_EQ(m.radius, 30.0);
    struct Case {
        const char* name;
        Spot a, b;
        int mouth;
    } const cases[] = {
        {"over the top middle pocket", {300, 300}, {400, 100}, 1},   // ends 15 from (400, 85)
        {"past it, 31 away", {300, 116}, {500, 116}, -1},
        {"just inside, 29 away", {300, 114}, {500, 114}, 1},
        {"into the bottom-right corner", {600, 300}, {700, 400}, 5},
        {"starting beside a pocket, leaving it", {105, 105}, {300, 300}, -1},
        // ... and then along the top rail, 20 px below the top middle pocket.
        {"starting beside a pocket, passing another", {105, 105}, {705, 105}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(legMouth(c.a, c.b, m), c.mouth) << c.name;
}

TEST(Kicks, OneTwoAndThreeCushionPathsMeetTheRailsAtTheMirrorPoints) {
    struct Case {
        const char* name;
        Spot cue, aim, potDirection;
        std::vector<Cushion> order;
        std::vector<Spot> at;  // by hand
        double unfolded;       // length of the line to the last image
    };
    const std::vector<Case> cases = {
        // Aim (500, 300) mirrored in y = 100 is (500, -100): the line from (200, 300) meets y = 100 half-way.
        {"top", {200, 300}, {500, 300}, {1, 0}, {Cushion::Top}, {{350, 100}}, 500},
        {"bottom", {200, 300}, {500, 300}, {1, 0}, {Cushion::Bottom}, {{350, 400}}, std::hypot(300, 200)},
        // (600, 200) in x = 700 is (800, 200), that in y = 100 is (800, 0); from (200, 200) the line meets
        // y = 100 half-way, at x 500; from there to (800, 200) it meets x = 700 two thirds of the way.
        {"top then right", {200, 200}, {600, 200}, {-1, 0}, {Cushion::Top, Cushion::Right},
         {{500, 100}, {700, 100 + 100.0 * 2 / 3}}, std::hypot(600, 200)},
        // (500, 300) in y = 400: (500, 500); in x = 700: (900, 500); in y = 100: (900, -300).
        // From (200, 300) to (900, -300) meets y = 100 a third of the way: x 200 + 700/3.
        // From there to (900, 500): x = 700 after (700 - 433.3)/(900 - 433.3) = 4/7 of the way, y 100 + 400·4/7.
        // From there to (500, 500): y = 400 after (400 - 328.57)/(500 - 328.57) = 5/12, x 700 - 200·5/12.
        {"top, right, bottom", {200, 300}, {500, 300}, {-1, 0}, {Cushion::Top, Cushion::Right, Cushion::Bottom},
         {{200 + 700.0 / 3, 100}, {700, 100 + 400.0 * 4 / 7}, {700 - 200.0 * 5 / 12, 400}}, std::hypot(700, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KickInput in = kickTo(c.cue, c.aim, c.potDirection);
        const Kick k = kickPath(in, c.order.data(), static_cast<int>(c.order.size()));
        ASSERT_TRUE(k.valid);
        EXPECT_EQ(k.cushions, static_cast<int>(c.order.size()));
        for (size_t i = 0; i < c.at.size(); ++i) expectSpot(k.at[i], c.at[i].x, c.at[i].y);
        expectSpot(k.end, c.aim.x, c.aim.y);
        // Nothing in the way: the window is the whole of what the tolerance allows.
        expectFullWindow(k.windowDegrees, PotToleranceRadii * R, c.unfolded);
    }
}

TEST(Kicks, ABlockedLegOrALegThroughAMouthIsNoPath) {
    const Cushion top[1] = {Cushion::Top}, bottom[1] = {Cushion::Bottom};
    // A ball on the first leg of the top kick, (200, 300) to (350, 100).
    KickInput in = kickTo({200, 300}, {500, 300}, {1, 0}, {{275, 200}, {350, 300}});
    EXPECT_FALSE(kickPath(in, top, 1).valid);
    EXPECT_TRUE(kickPath(in, bottom, 1).valid);
    // The target itself on a leg before the last blocks it too.
    in = kickTo({200, 300}, {500, 300}, {1, 0});
    in.target = Spot{275, 200};
    EXPECT_FALSE(kickPath(in, top, 1).valid);

    // From (300, 300) the one-cushion kicks to (500, 300) meet the rails at
    // (400, 100) and (400, 400), 15 px from the middle pockets: through their mouths.
    in = kickTo({300, 300}, {500, 300}, {1, 0});
    EXPECT_FALSE(kickPath(in, top, 1).valid);
    EXPECT_FALSE(kickPath(in, bottom, 1).valid);
    const KickChoice choice = bestKicks(in);
    ASSERT_GE(choice.count, 1);
    EXPECT_FALSE(choice.best[0].cushions == 1 &&
                 (choice.best[0].order[0] == Cushion::Top || choice.best[0].order[0] == Cushion::Bottom));
    for (int i = 0; i < choice.best[0].cushions; ++i)
        for (Spot p : Pockets)
            EXPECT_GE(std::hypot(choice.best[0].at[static_cast<size_t>(i)].x - p.x,
                                 choice.best[0].at[static_cast<size_t>(i)].y - p.y),
                      30.0);

    // A cushion point past a rail's end (the same cushion twice in a row) and
    // a last leg arriving too thin (cut 80° or more) are no paths either.
    const Cushion twice[2] = {Cushion::Top, Cushion::Top};
    EXPECT_FALSE(kickPath(kickTo({200, 300}, {500, 300}, {1, 0}), twice, 2).valid);
    // The top kick arrives along (0.6, 0.8): square to a pot straight down the table's width.
    EXPECT_FALSE(kickPath(kickTo({200, 300}, {500, 300}, {0.8, -0.6}), top, 1).valid);
}

TEST(Kicks, TheWiderWindowRanksFirstAndEveryPathCounted) {
    // The bottom kick is the shorter (L 360.6 against 500) and so the wider;
    // a ball 20.1 px off its first leg (just clear of it) narrows its window
    // on that side to almost nothing.
    const Spot mid{275, 350};
    const double lx = 150 / std::hypot(150, 100), ly = 100 / std::hypot(150, 100);
    const Spot near{mid.x - 20.1 * ly, mid.y + 20.1 * lx};
    const KickInput in = kickTo({200, 300}, {500, 300}, {1, 0}, {{350, 300}, near});
    const Cushion top[1] = {Cushion::Top}, bottom[1] = {Cushion::Bottom};
    const Kick t = kickPath(in, top, 1), b = kickPath(in, bottom, 1);
    ASSERT_TRUE(t.valid);
    ASSERT_TRUE(b.valid);
    expectFullWindow(t.windowDegrees, PotToleranceRadii * R, 500.0);
    EXPECT_LT(b.windowDegrees, 2 * deg(std::asin(PotToleranceRadii * R / std::hypot(300, 200))) - 0.3);
    EXPECT_LT(b.windowDegrees, t.windowDegrees - 0.05);
    EXPECT_GT(b.windowDegrees, 0.0);

    // Every order of one to three cushions, measured one by one: the choice
    // holds the two widest, by hundredths of a degree, fewer cushions first.
    const KickChoice choice = bestKicks(in);
    ASSERT_EQ(choice.count, 2);
    EXPECT_EQ(choice.best[0].order[0], Cushion::Top);
    EXPECT_EQ(choice.best[0].cushions, 1);
    const Cushion all[4] = {Cushion::Top, Cushion::Bottom, Cushion::Left, Cushion::Right};
    std::vector<Kick> every;
    for (Cushion a : all) {
        every.push_back(kickPath(in, &a, 1));
        for (Cushion bb : all)
            for (Cushion c : all) {
                const Cushion two[2] = {a, bb};
                every.push_back(kickPath(in, two, 2));
                const Cushion three[3] = {a, bb, c};
                every.push_back(kickPath(in, three, 3));
            }
    }
    const auto key = [](const Kick& k) { return std::llround(k.windowDegrees * 100.0); };
    size_t beatingSecond = 0;
    for (const Kick& k : every) {
        if (!k.valid) continue;
        EXPECT_LE(key(k), key(choice.best[0]));
        if (key(k) > key(choice.best[1]) ||
            (key(k) == key(choice.best[1]) && k.cushions < choice.best[1].cushions))
            ++beatingSecond;
    }
    EXPECT_LE(beatingSecond, 1u) << "only the best may beat the second";
}

TEST(Kicks, WithoutAGhostPointAKickMayMerelyHitTheTarget) {
    KickInput in = kickTo({200, 300}, {500, 300}, {1, 0}, {{350, 300}});
    in.pot = false;
    in.target = Spot{500, 300};
    const Cushion top[1] = {Cushion::Top};
    const Kick k = kickPath(in, top, 1);
    ASSERT_TRUE(k.valid);
    expectSpot(k.at[0], 350, 100);
    // It leaves (350, 100) along (0.6, 0.8) and meets the ball two radii short of its centre.
    expectSpot(k.end, 500 - 20 * 0.6, 300 - 20 * 0.8);
    // Any contact counts: the window is that of a line passing within 2R.
    expectFullWindow(k.windowDegrees, 2 * R, 500.0);
}

DifficultyInput pot(Spot cue, Spot object, Spot pocket, Spot facing) {
    const double d = std::hypot(pocket.x - object.x, pocket.y - object.y);
    const Spot ghost{object.x - 2 * R * (pocket.x - object.x) / d, object.y - 2 * R * (pocket.y - object.y) / d};
    return DifficultyInput{cue, ghost, object, pocket, facing, R};
}

TEST(PotDifficulty, TheScoreGrowsWithDistanceCutAndASideOnPocket) {
    const Spot down{0, 1};
    // Straight into the top middle pocket: d_c 80, d_o 100, no cut, face on:
    // 80 / (2·10 · 1 · atan(30 / 100)).
    const double straight = potDifficulty(pot({400, 285}, {400, 185}, {400, 85}, down));
    EXPECT_NEAR(straight, 80.0 / (20.0 * std::atan(0.3)), 1e-9);

    struct Case {
        const char* name;
        DifficultyInput easier, harder;
    } const cases[] = {
        {"a longer cue ball", pot({400, 285}, {400, 185}, {400, 85}, down), pot({400, 385}, {400, 185}, {400, 85}, down)},
        {"a longer object ball", pot({400, 285}, {400, 185}, {400, 85}, down),
         pot({400, 385}, {400, 285}, {400, 85}, down)},
        {"a cut", pot({400, 285}, {400, 185}, {400, 85}, down), pot({480, 265}, {400, 185}, {400, 85}, down)},
        {"a middle pocket seen from the side", pot({400, 285}, {400, 185}, {400, 85}, down),
         pot({300, 285}, {300, 185}, {400, 85}, down)},
    };
    for (const Case& c : cases) EXPECT_LT(potDifficulty(c.easier), potDifficulty(c.harder)) << c.name;
    // Along the rail into a middle pocket: no opening at all.
    EXPECT_TRUE(std::isinf(potDifficulty(pot({200, 85}, {300, 85}, {400, 85}, down))));
    // The facings: corners along the diagonal, middles straight across.
    const Spot centre{400, 250};
    const Spot f1 = pocketFacing(Pockets[0], centre, true), f5 = pocketFacing(Pockets[4], centre, false);
    EXPECT_NEAR(f1.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(f1.y, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(f5.x, 0.0);
    EXPECT_EQ(f5.y, -1.0);
}

TEST(EasiestPots, TheThreeEasiestMakeablePotsOneABall) {
    TableShotsInput in;
    in.cue = Spot{400, 250};
    in.radius = R;
    in.rails = Table;
    in.pockets = Pockets;
    const Spot centre{400, 250};
    for (size_t k = 0; k < PocketCount; ++k) in.facings[k] = pocketFacing(Pockets[k], centre, k != 1 && k != 4);
    const std::vector<Spot> balls = {
        {400, 150},  // 0: straight up into the top middle pocket, short
        {250, 250},  // 1: further, cut into a corner
        {400, 350},  // 2: straight down, short, as easy as 0
        {600, 250},  // 3
        {400, 120},  // 4: between ball 0 and the pocket: each blocks the other's pot there
    };
    for (Spot b : balls) in.balls[in.ballCount++] = b;
    const TableShots shots = easiestPots(in);
    ASSERT_EQ(shots.count, 3);
    // Each is makeable, the scores rise, no ball twice.
    for (int i = 0; i < shots.count; ++i) {
        const TableShot& s = shots.at[static_cast<size_t>(i)];
        PotInput p;
        p.object = in.balls[s.ball];
        p.pocket = Pockets[static_cast<size_t>(s.pocket)];
        p.cueKnown = true;
        p.cue = in.cue;
        p.radius = R;
        p.rails = Table;
        for (size_t j = 0; j < in.ballCount; ++j)
            if (j != s.ball) p.others[p.otherCount++] = in.balls[j];
        EXPECT_TRUE(checkPot(p).makeable) << i;
        if (i > 0) { EXPECT_GE(s.score, shots.at[static_cast<size_t>(i - 1)].score); }
        for (int j = 0; j < i; ++j) EXPECT_NE(s.ball, shots.at[static_cast<size_t>(j)].ball);
    }
    // Ball 2 straight into the bottom middle pocket (d_c 80, d_o 65, face on)
    // beats the cut pots into the corners (d_c 137, d_o 226 at 45°).
    EXPECT_EQ(shots.at[0].ball, 2u);
    EXPECT_EQ(shots.at[0].pocket, 4);

    // No makeable pot at all: nothing offered.
    TableShotsInput none = in;
    none.ballCount = 0;
    EXPECT_EQ(easiestPots(none).count, 0);
}

ComboInput combo(Spot cue, Spot target, std::vector<Spot> others) {
    ComboInput in;
    in.cue = cue;
    in.target = target;
    in.radius = R;
    in.rails = Table;
    in.mouths = mouthsOf(Pockets, R);
    in.pockets = Pockets;
    for (Spot s : others) in.others[in.otherCount++] = s;
    return in;
}

TEST(Combinations, TheTargetIntoASecondBallThatOneIntoThePocket) {
    // B at (600, 180) towards the top-right pocket (710, 90).
    const Spot B{600, 180}, P{710, 90}, T{300, 250};
    const double dB = std::hypot(P.x - B.x, P.y - B.y);
    const Spot gB{B.x - 20 * (P.x - B.x) / dB, B.y - 20 * (P.y - B.y) / dB};
    const double dT = std::hypot(gB.x - T.x, gB.y - T.y);
    const Spot gT{T.x - 20 * (gB.x - T.x) / dT, T.y - 20 * (gB.y - T.y) / dT};

    Combination c = bestCombination(combo({200, 250}, T, {B}));
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.ball, 0u);
    EXPECT_EQ(c.pocket, 2);
    expectSpot(c.ballGhost, gB.x, gB.y);
    expectSpot(c.targetGhost, gT.x, gT.y);
    EXPECT_LT(c.cutBall, ComboCutLimitDegrees);
    EXPECT_LT(c.cutTarget, ComboCutLimitDegrees);

    // A ball on T's path to gB: that combination is gone; whatever is left has
    // every path clear.
    const Spot blocker{450, 217};
    c = bestCombination(combo({200, 250}, T, {B, blocker}));
    if (c.valid) {
        EXPECT_FALSE(c.ball == 0 && c.pocket == 2);
        const Spot b = c.ball == 0 ? B : blocker, o = c.ball == 0 ? blocker : B;
        EXPECT_GE(segmentDistance(o, T, c.ballGhost), 2 * R);
        EXPECT_GE(segmentDistance(o, Spot{200, 250}, c.targetGhost), 2 * R);
        EXPECT_GE(segmentDistance(o, b, Pockets[static_cast<size_t>(c.pocket)]), 2 * R);
    }
    // The cue ball on the far side of the target from B: the cut at the target is 90° or more.
    EXPECT_FALSE(bestCombination(combo({400, 250}, T, {B})).valid);
    EXPECT_FALSE(bestCombination(combo({200, 250}, T, {})).valid);
}

TEST(Scratches, ALineIntoAMouthBeforeACushionMarksThatPocket) {
    const Mouths m = mouthsOf(Pockets, R);
    struct Case {
        const char* name;
        Spot from, dir;
        int pocket;
    } const cases[] = {
        // Up and right from (600, 150): meets y = 100 at x 600 + 50/0.6·0.8... along (0.8, -0.6):
        // 83.3 px on, at (666.7, 100), 33 px from (710, 90): clear; (0.6, -0.8) runs to (637.5, 100), clear too.
        {"towards the corner's side", {600, 150}, {0.6, -0.8}, -1},
        // (1, -0.5)/|..| from (650, 120) meets y = 100 at (690, 100), 22 px from (710, 90).
        {"into the top-right corner", {650, 120}, {2 / std::sqrt(5.0), -1 / std::sqrt(5.0)}, 2},
        {"straight at the bottom middle pocket", {400, 250}, {0, 1}, 4},
        {"diagonally to the bottom cushion", {400, 250}, {std::sqrt(0.5), std::sqrt(0.5)}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(scratchPocket(c.from, c.dir, Table, m), c.pocket) << c.name;
}

}  // namespace
}  // namespace velmora
