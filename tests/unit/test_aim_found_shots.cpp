// The shots found on the whole table, as the aim plans them: a kick where the
// cue ball is blocked (or always, when the player asks for it), a combination where no pot can be made, the table's
// easiest pots with the cursor on the cue ball, and the scratch rings. The
// expected points are worked out here from mirror images and the ghost-ball
// rule, not by the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "model/colours.h"
#include "rules/aim/aim_plan.h"

namespace velmora {
namespace {

constexpr float R = 10.2f;
constexpr double R2 = 2.0 * static_cast<double>(R);
// The snooker rails: the pocket grid plus the cloth inset 2, the nose half a
// pixel out, then one radius in.
constexpr double Top = 58 + 2 - 0.5 + static_cast<double>(R);

struct Ball {
    int x, y;
    uint8_t cueShare = 0;
};

ShotInput scene(int tx, int ty, std::vector<Ball> balls, int cue, std::vector<TableOption> on) {
    ShotInput in;
    in.pocketX = {0, 35, 400, 765, 35, 400, 765};
    in.pocketY = {0, 58, 50, 58, 430, 438, 430};
    in.targetX = tx;
    in.targetY = ty;
    in.radius = R;
    in.clothInset = 2;
    in.windowLeft = 120;
    in.windowTop = 80;
    in.balls.scanned = true;
    balls.insert(balls.begin(), Ball{tx, ty, 0});  // the scan finds the target too
    for (const Ball& b : balls) {
        const int i = in.balls.count++;
        in.balls.x[i] = static_cast<int16_t>(b.x);
        in.balls.y[i] = static_cast<int16_t>(b.y);
        in.balls.cueShare[i] = b.cueShare;
    }
    in.balls.cue = cue < 0 ? -1 : cue + 1;
    for (TableOption o : on) in.settings.table[static_cast<size_t>(o)] = true;
    return in;
}

std::vector<Mark> withColour(const std::vector<Mark>& marks, uint32_t colour) {
    std::vector<Mark> out;
    for (const Mark& m : marks)
        if (m.colour == colour) out.push_back(m);
    return out;
}

bool hasCircle(const std::vector<Mark>& marks, double x, double y, double r, uint32_t colour) {
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::Circle && m.colour == colour && std::fabs(m.a - x) < 1e-3 &&
            std::fabs(m.b - y) < 1e-3 && std::fabs(m.c - r) < 1e-3)
            return true;
    return false;
}

const std::vector<TableOption> NewChoices = {TableOption::Kicks, TableOption::Combos, TableOption::BestShots,
                                             TableOption::ScratchWarn};

void expectSamePlan(const AimPlan& a, const AimPlan& b) {
    EXPECT_EQ(a.slot, b.slot);
    EXPECT_EQ(a.aimPointX, b.aimPointX);
    EXPECT_EQ(a.aimPointY, b.aimPointY);
    EXPECT_EQ(a.placeCursor, b.placeCursor);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.marks, b.marks);
    EXPECT_EQ(a.show, b.show);
    EXPECT_EQ(b.shot, AimShot::Pot);
}

// The target (600, 250) to pocket 6 (765, 430), the cue ball at (150, 150)
// and a ball half-way on its straight line to the ghost-ball point.
struct KickScene {
    Spot ghost, firstCushion;
    ShotInput in;
};
KickScene blockedCueBall() {
    KickScene s;
    const double d = std::hypot(765.0 - 600, 430.0 - 250);
    s.ghost = Spot{600 - R2 * 165 / d, 250 - R2 * 180 / d};
    // The ghost point mirrored in the top rail; the line from the cue ball to
    // it meets that rail at the kick's cushion point.
    const Spot image{s.ghost.x, 2 * Top - s.ghost.y};
    const double t = (150 - Top) / (150 - image.y);
    s.firstCushion = Spot{150 + t * (image.x - 150), Top};
    const int bx = static_cast<int>((150 + s.ghost.x) / 2), by = static_cast<int>((150 + s.ghost.y) / 2);
    s.in = scene(600, 250, {{150, 150, 100}, {bx, by}}, 0, {TableOption::Kicks, TableOption::CueLine});
    return s;
}

TEST(FoundShots, ABlockedCueBallTakesTheWidestKickAndTheCursorGoesToItsFirstCushion) {
    const KickScene s = blockedCueBall();
    ASSERT_FALSE(potCheckOf(s.in, 6).cuePathClear);
    const AimPlan plan = planAim(s.in);
    EXPECT_EQ(plan.slot, 6);
    ASSERT_EQ(plan.shot, AimShot::Kick);
    // Off the top cushion: the shortest unfolded line (500 px against 628 off
    // the bottom and more off the ends or two cushions), so the widest window.
    EXPECT_EQ(plan.holdX, std::nearbyint(s.firstCushion.x));
    EXPECT_EQ(plan.holdY, std::nearbyint(Top));
    EXPECT_TRUE(plan.placeCursor);
    EXPECT_EQ(plan.cursor, (Point{static_cast<int32_t>(std::nearbyint(s.firstCushion.x)) + 120,
                                  static_cast<int32_t>(std::nearbyint(Top)) + 80}));
    // Drawn: cue ball to the cushion, the cushion ringed, on to the ghost point.
    const std::vector<Mark> best = withColour(plan.marks, ColourKickBest);
    ASSERT_EQ(best.size(), 3u);
    EXPECT_NEAR(best[0].a, 150, 1e-3);
    EXPECT_NEAR(best[0].b, 150, 1e-3);
    EXPECT_NEAR(best[0].c, s.firstCushion.x, 1e-3);
    EXPECT_NEAR(best[0].d, Top, 1e-3);
    EXPECT_TRUE(hasCircle(plan.marks, s.firstCushion.x, Top, R, ColourKickBest));
    EXPECT_NEAR(best[2].c, s.ghost.x, 1e-3);
    EXPECT_NEAR(best[2].d, s.ghost.y, 1e-3);
    EXPECT_FALSE(withColour(plan.marks, ColourKick).empty()) << "the second kick";
    // The straight cue line would run through the ball in the way: not drawn.
    EXPECT_TRUE(withColour(plan.marks, ColourCuePath).empty());

    // With the choice off, the same table aims as it always did.
    ShotInput off = s.in;
    off.settings.table[static_cast<size_t>(TableOption::Kicks)] = false;
    const AimPlan plain = planAim(off);
    EXPECT_EQ(plain.shot, AimShot::Pot);
    EXPECT_EQ(plain.cursor, (Point{plan.aimPointX[6] + 120, plan.aimPointY[6] + 80}));
    EXPECT_EQ(withColour(plain.marks, ColourCuePath).size(), 1u);
}

TEST(FoundShots, KicksAlwaysLooksForKicksWhenTheCueBallsWayIsClear) {
    const KickScene blocked = blockedCueBall();
    // The same table without the ball in the way: the straight pot is clear.
    ShotInput clear = blocked.in;
    clear.balls.count = 2;
    ASSERT_TRUE(potCheckOf(clear, 6).cuePathClear);
    struct Case {
        const char* name;
        std::vector<TableOption> on;
        bool blockedWay;
        AimShot shot;
    };
    const Case cases[] = {
        {"解球 alone, the way clear: the pot", {TableOption::Kicks}, false, AimShot::Pot},
        {"总是解球, the way clear: a kick", {TableOption::KicksAlways}, false, AimShot::Kick},
        {"both, the way clear: a kick", {TableOption::Kicks, TableOption::KicksAlways}, false, AimShot::Kick},
        {"总是解球, the way blocked: a kick", {TableOption::KicksAlways}, true, AimShot::Kick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotInput in = c.blockedWay ? blocked.in : clear;
        in.settings.table = {};
        for (TableOption o : c.on) in.settings.table[static_cast<size_t>(o)] = true;
        const AimPlan plan = planAim(in);
        EXPECT_EQ(plan.slot, 6);
        ASSERT_EQ(plan.shot, c.shot);
        if (c.shot == AimShot::Pot) {
            EXPECT_EQ(plan.cursor, (Point{plan.aimPointX[6] + 120, plan.aimPointY[6] + 80}));
            continue;
        }
        // Off the top cushion, the cursor on its point, as for a blocked cue ball.
        EXPECT_EQ(plan.holdX, std::nearbyint(blocked.firstCushion.x));
        EXPECT_EQ(plan.holdY, std::nearbyint(Top));
        EXPECT_EQ(plan.cursor, (Point{static_cast<int32_t>(std::nearbyint(blocked.firstCushion.x)) + 120,
                                      static_cast<int32_t>(std::nearbyint(Top)) + 80}));
        EXPECT_TRUE(hasCircle(plan.marks, blocked.firstCushion.x, Top, R, ColourKickBest));
    }

}

TEST(FoundShots, WithNothingToFindOrOnBadInputTheAimIsThePlainOne) {
    struct Case {
        const char* name;
        ShotInput in;
    };
    std::vector<Case> cases;
    // A clear pot into pocket 5, cut 51°: its tangent line meets the right
    // cushion at y 280, its rolling line at y 360, 71 px from pocket 6.
    cases.push_back({"a clear pot", scene(400, 300, {{300, 200, 100}}, 0, NewChoices)});
    KickScene k = blockedCueBall();
    ShotInput noCue = k.in;
    noCue.balls.cue = -1;
    cases.push_back({"no cue ball found", noCue});
    ShotInput unscanned = k.in;
    unscanned.balls.scanned = false;
    cases.push_back({"no scan", unscanned});
    // The target off the cloth, above the top rail.
    cases.push_back({"a target off the cloth", scene(300, 60, {{150, 150, 100}, {250, 100}}, 0, NewChoices)});
    // The cue ball behind a wall of balls with every kick shut off: none found.
    std::vector<Ball> wall = {{150, 250, 100}};
    for (int y = 80; y <= 410; y += 22) wall.push_back({180, y});
    cases.push_back({"no path at all", scene(600, 250, wall, 0, {TableOption::Kicks, TableOption::Combos})});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotInput plain = c.in;
        for (TableOption o : NewChoices) plain.settings.table[static_cast<size_t>(o)] = false;
        for (TableOption o : NewChoices) c.in.settings.table[static_cast<size_t>(o)] = true;
        expectSamePlan(planAim(plain), planAim(c.in));
    }
}

TEST(FoundShots, NoPotMakeableTakesTheEasiestCombination) {
    // The target (400, 250); a ball 150 px out on its line to every pocket but
    // pocket 3, and B 100 px out towards pocket 3: straight through B.
    const double tx = 400, ty = 250;
    std::vector<Ball> balls = {{250, 250, 100}};  // the cue ball
    Spot B{};
    for (int k = 1; k <= 6; ++k) {
        const double px = std::array<double, 7>{0, 35, 400, 765, 35, 400, 765}[static_cast<size_t>(k)];
        const double py = std::array<double, 7>{0, 58, 50, 58, 430, 438, 430}[static_cast<size_t>(k)];
        const double d = std::hypot(px - tx, py - ty);
        const double out = k == 3 ? 100 : 150;
        const int bx = static_cast<int>(std::lround(tx + out * (px - tx) / d));
        const int by = static_cast<int>(std::lround(ty + out * (py - ty) / d));
        balls.push_back({bx, by});
        if (k == 3) B = Spot{static_cast<double>(bx), static_cast<double>(by)};
    }
    ShotInput in = scene(400, 250, balls, 0, {TableOption::Combos});
    for (int k = 1; k <= 6; ++k) ASSERT_FALSE(potCheckOf(in, k).makeable) << k;

    const double dB = std::hypot(765 - B.x, 58 - B.y);
    const Spot gB{B.x - R2 * (765 - B.x) / dB, B.y - R2 * (58 - B.y) / dB};
    const double dT = std::hypot(gB.x - tx, gB.y - ty);
    const Spot gT{tx - R2 * (gB.x - tx) / dT, ty - R2 * (gB.y - ty) / dT};
    const AimPlan plan = planAim(in);
    ASSERT_EQ(plan.shot, AimShot::Combination);
    EXPECT_EQ(plan.cursor, (Point{static_cast<int32_t>(std::nearbyint(gT.x)) + 120,
                                  static_cast<int32_t>(std::nearbyint(gT.y)) + 80}));
    const std::vector<Mark> drawn = withColour(plan.marks, ColourCombo);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], (Mark{Mark::Kind::Line, 400, 250, static_cast<float>(gB.x), static_cast<float>(gB.y), ColourCombo}));
    EXPECT_EQ(drawn[1], (Mark{Mark::Kind::Line, static_cast<float>(B.x), static_cast<float>(B.y), 765, 58, ColourCombo}));
    EXPECT_TRUE(hasCircle(plan.marks, gT.x, gT.y, R, ColourCombo));

    // A ball on B's way to the pocket: that combination is gone.
    balls.push_back({static_cast<int>(B.x + 0.5 * (765 - B.x)), static_cast<int>(B.y + 0.5 * (58 - B.y))});
    const AimPlan blocked = planAim(scene(400, 250, balls, 0, {TableOption::Combos}));
    if (blocked.shot == AimShot::Combination) {
        EXPECT_FALSE(blocked.cursor == plan.cursor);
    }

    // A direct pot makeable (the ball before pocket 6 gone, a 30° cut): no combination.
    std::vector<Ball> open = balls;
    open.erase(open.begin() + 6);
    EXPECT_EQ(planAim(scene(400, 250, open, 0, {TableOption::Combos})).shot, AimShot::Pot);
}

// The score of a straight pot, as the README gives it: d_c / (2R·cos θ·α),
// α = atan(3R·cos φ / d_o).
double straightScore(double dc, double d0, double cosFacing) {
    return dc / (R2 * std::atan(3 * static_cast<double>(R) * cosFacing / d0));
}

TEST(FoundShots, TheCursorOnTheCueBallShowsTheThreeEasiestPotsNumberedByRings) {
    // The cue ball (400, 250) aimed at; A straight up into pocket 2, B straight
    // down into pocket 5, D far off but nearly straight into pocket 4, C a 45°
    // cut into a corner.
    const Ball A{400, 150}, B{400, 340}, C{550, 250}, D{100, 400};
    ShotInput in = scene(400, 250, {A, B, C, D}, -1, {TableOption::BestShots});
    in.balls.cueShare[0] = 100;
    const double a = straightScore(100 - R2, 100, 1), b = straightScore(90 - R2, 98, 1);
    ASSERT_LT(b, a);  // 11.3 and 13.1; D scores about 40, C about 87
    const AimPlan plan = planAim(in);
    ASSERT_EQ(plan.shot, AimShot::TableShots);
    EXPECT_FALSE(plan.placeCursor) << "the cursor stays on the cue ball";
    EXPECT_EQ(plan.holdX, 400);
    EXPECT_EQ(plan.holdY, 250);
    const std::vector<std::pair<Ball, int>> numbered = {{B, 1}, {A, 2}, {D, 3}};
    for (const auto& [ball, rings] : numbered) {
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(hasCircle(plan.marks, ball.x, ball.y, R + 3.0 * r, ColourBestShot), r <= rings)
                << ball.x << "," << ball.y << " ring " << r;
    }
    for (int r = 1; r <= 3; ++r) EXPECT_FALSE(hasCircle(plan.marks, C.x, C.y, R + 3.0 * r, ColourBestShot));
    // Each with its object-ball line and its cue-ball line, and no aim marks.
    EXPECT_EQ(withColour(plan.marks, ColourBestShot).size(), 3u * 2 + 1 + 2 + 3);
    EXPECT_TRUE(withColour(plan.marks, ColourCyan).empty());
    EXPECT_TRUE(std::find(plan.marks.begin(), plan.marks.end(),
                          Mark{Mark::Kind::Line, 400, 340, 400, 438, ColourBestShot}) != plan.marks.end());

    // Aimed at a coloured ball, or with the choice off: the ordinary aim.
    ShotInput coloured = in;
    coloured.balls.cueShare[0] = 0;
    EXPECT_EQ(planAim(coloured).shot, AimShot::Pot);
    ShotInput off = in;
    off.settings.table[static_cast<size_t>(TableOption::BestShots)] = false;
    EXPECT_EQ(planAim(off).shot, AimShot::Pot);
    EXPECT_TRUE(planAim(off).placeCursor);
}

TEST(FoundShots, APocketTheCueBallRunsIntoIsRinged) {
    // The target (400, 150) into pocket 2 (400, 50); the ghost point (400, 170.4).
    struct Case {
        const char* name;
        int cueX, cueY;
        int slot;  // the pocket ringed, 0 for none
    } const cases[] = {
        // Full ball: no tangent, the rolling ball follows on to (400, 69.7), 19.7 px from the pocket.
        {"straight on", 400, 300, 2},
        // 13° from the right: the rolling line (-0.63, -0.78) meets the top rail at x 318, 84 px off.
        {"a thin follow", 430, 300, 0},
        // 45° from the left: the rolling line (0.96, -0.27) meets the top rail at x 752, 17.5 px from pocket 3;
        // the tangent runs along y 170.4 to the right cushion.
        {"a half-ball cut", 300, 270, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShotInput in = scene(400, 150, {{c.cueX, c.cueY, 100}}, 0, {TableOption::ScratchWarn});
        const AimPlan plan = planAim(in);
        ASSERT_EQ(plan.slot, 2);
        const std::vector<Mark> rings = withColour(plan.marks, ColourScratch);
        if (c.slot == 0) {
            EXPECT_TRUE(rings.empty());
            continue;
        }
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_TRUE(hasCircle(rings, in.pocketX[static_cast<size_t>(c.slot)], in.pocketY[static_cast<size_t>(c.slot)],
                              2 * R, ColourScratch));
        // The follow step shows the same ring.
        ShotInput after = in;
        after.aimPointX = plan.aimPointX;
        after.aimPointY = plan.aimPointY;
        after.slot = plan.slot;
        const FollowPlan follow = planFollow(after, plan.aimPointX[2], plan.aimPointY[2]);
        ASSERT_EQ(follow.slot, 2);
        EXPECT_EQ(withColour(follow.marks, ColourScratch), rings);
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The overlay makes the pen of every colour in EveryMarkColour at start, so that
// the process's GDI objects stay the same from the first aim on: a mark of
// any other colour would make a pen in the middle of play.
TEST(FoundShots, EveryMarkIsInAColourWhosePenIsMadeAtStart) {
    // Every whole-table choice on; the scratch ring's straight shot with it alone.
    std::vector<std::pair<ShotInput, bool>> inputs = {
        {blockedCueBall().in, true},
        {scene(400, 250, {{400, 150}, {400, 340}, {550, 250}, {100, 400}}, -1, {}), true},
        {scene(400, 150, {{300, 270, 100}, {600, 200}}, 0, {}), true},
        {scene(400, 150, {{400, 300, 100}}, 0, {TableOption::ScratchWarn}), false},
    };
    inputs[1].first.balls.cueShare[0] = 100;  // the cursor on the cue ball: the easiest pots
    std::vector<uint32_t> seen;
    for (auto& [in, every] : inputs) {
        if (every)
            for (auto& on : in.settings.table) on = true;
        const AimPlan plan = planAim(in);
        for (const Mark& m : plan.marks) {
            const auto* const end = std::end(EveryMarkColour);
            EXPECT_NE(std::find(std::begin(EveryMarkColour), end, m.colour), end) << std::hex << m.colour;
            if (std::find(seen.begin(), seen.end(), m.colour) == seen.end()) seen.push_back(m.colour);
        }
    }
    // The scenes draw the found shots' colours too, not only the plain aim's.
    for (uint32_t c : {ColourKickBest, ColourBestShot, ColourScratch})
        EXPECT_NE(std::find(seen.begin(), seen.end(), c), seen.end()) << std::hex << c;
}

}  // namespace
}  // namespace velmora
