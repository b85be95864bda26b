// The aim's plans: ghost-ball points, the pocket choice, the pot judgments and
// every guide mark, from the snapshot alone.
#include "rules/aim/aim_plan.h"

#include <algorithm>
#include <cmath>

#include "geometry/ghost_ball.h"
#include "geometry/shot_search.h"
#include "model/colours.h"
#include "model/numeric.h"

namespace velmora {

namespace {

constexpr int SlotCount = 7;
// The rolling cue ball's mark runs this many ball radii from the ghost-ball point.
constexpr double RollingMarkRadii = 5.0;

bool validSlot(int slot) { return slot >= 0 && slot < SlotCount; }

Point cursorFor(const ShotInput& in, const std::array<int16_t, 7>& aimX, const std::array<int16_t, 7>& aimY,
                int slot) {
    const auto s = static_cast<size_t>(slot);
    return screenPointOf(in.windowLeft, in.windowTop, aimX[s], aimY[s], in.nudgeX, in.nudgeY);
}

Mark circle(float x, float y, float r, uint32_t colour) { return Mark{Mark::Kind::Circle, x, y, r, 0.0f, colour}; }
Mark line(float x1, float y1, float x2, float y2, uint32_t colour) {
    return Mark{Mark::Kind::Line, x1, y1, x2, y2, colour};
}
Mark line(Spot a, Spot b, uint32_t colour) {
    return line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                colour);
}

Spot targetSpot(const ShotInput& in) { return Spot{static_cast<double>(in.targetX), static_cast<double>(in.targetY)}; }
Spot ballSpot(const TableBalls& balls, int i) {
    return Spot{static_cast<double>(balls.x[i]), static_cast<double>(balls.y[i])};
}

// Whether ball i of the scan is the aim's own ball: the scan finds its centre
// by the locator's chords, so within a pixel or so of the target.
bool isTarget(const ShotInput& in, int i) {
    return distance(in.balls.x[i], in.balls.y[i], in.targetX, in.targetY) < static_cast<double>(in.radius);
}

// Every pot of the shot, judged once: only while a choice needs them.
struct Pots {
    std::array<PotCheck, SlotCount> of{};
    explicit Pots(const ShotInput& in) {
        const AimSettings& s = in.settings;
        const bool wanted = s.option(TableOption::PotMarks) || s.option(TableOption::SmartPocket) ||
                            s.option(TableOption::CueLine) || s.option(TableOption::CueAfter) ||
                            s.option(TableOption::Kicks) || s.option(TableOption::KicksAlways) ||
                            s.option(TableOption::Combos) || s.option(TableOption::ScratchWarn);
        if (!wanted || !in.balls.scanned) return;
        for (int k = 0; k < SlotCount; ++k) of[static_cast<size_t>(k)] = potCheckOf(in, k);
    }
    const PotCheck& operator[](int slot) const { return of[static_cast<size_t>(slot)]; }
};

// The smarter pocket choice: the makeable pocket (1..6) with the smallest cut
// angle (without a cue ball, the nearest makeable one); `nearest` when none
// can be made.
int16_t smartPocket(const ShotInput& in, const Pots& pots, int16_t nearest) {
    if (!in.balls.scanned) return nearest;
    int16_t chosen = nearest;
    double bestKey = 0.0;
    bool any = false;
    for (int k = 1; k <= 6; ++k) {
        const PotCheck& pot = pots[k];
        if (!pot.makeable) continue;
        const double key = in.balls.cue >= 0
                               ? pot.cutDegrees
                               : distance(in.targetX, in.targetY, in.pocketX[static_cast<size_t>(k)],
                                          in.pocketY[static_cast<size_t>(k)]);
        if (!any || key < bestKey) {  // strict: on a tie the lower-numbered pocket stays
            any = true;
            bestKey = key;
            chosen = static_cast<int16_t>(k);
        }
    }
    return chosen;
}

// The colour of pocket k's pocket and aim-point circles: red, or the blocked
// colour while the pot marks are on and that pot cannot be made.
uint32_t pocketColour(const ShotInput& in, const Pots& pots, int k) {
    if (!in.settings.option(TableOption::PotMarks) || !in.balls.scanned) return ColourRed;
    return pots[k].makeable ? ColourRed : ColourBlocked;
}

Mark pocketLine(const ShotInput& in, const std::array<int16_t, 7>& ax, const std::array<int16_t, 7>& ay, int slot,
                uint32_t colour) {
    const auto s = static_cast<size_t>(slot);
    return line(in.pocketX[s], in.pocketY[s], ax[s], ay[s], colour);
}

// The cue ball's line to the chosen aim point, and the tangent line and the
// rolling mark, as far as they are switched on and a cue ball was found.
void cueGuides(const ShotInput& in, const Pots& pots, int slot, std::vector<Mark>& out) {
    const bool cueLine = in.settings.option(TableOption::CueLine);
    const bool after = in.settings.option(TableOption::CueAfter);
    const TableBalls& balls = in.balls;
    if (!(cueLine || after) || !balls.scanned || balls.cue < 0 || !validSlot(slot)) return;
    const PotCheck& pot = pots[slot];
    if (!pot.valid) return;
    const Spot cue = ballSpot(balls, balls.cue);
    if (cueLine) out.push_back(line(cue, pot.ghost, ColourCuePath));
    if (!after) return;

    const CueAfterHit hit = cueAfterHit(cue, pot.ghost, targetSpot(in));
    // From behind the object ball there is no hit to follow.
    if (!hit.valid || hit.cutDegrees >= 90.0) return;
    // Both lines are drawn towards the ghost-ball point, like the others: a
    // line leaves out its last pixel, and the cursor rests on that point.
    const Rails rails = railsOf(in);
    if (hit.tangentValid) out.push_back(line(rayToRails(pot.ghost, hit.tangent, rails), pot.ghost, ColourTangent));
    // The rolling mark is short, and stops at a cushion like the ball.
    const Spot rail = rayToRails(pot.ghost, hit.rolling, rails);
    const double toRail = distance(pot.ghost.x, pot.ghost.y, rail.x, rail.y);
    const double reach = std::min(toRail, RollingMarkRadii * static_cast<double>(in.radius));
    out.push_back(line(Spot{pot.ghost.x + reach * hit.rolling.x, pot.ghost.y + reach * hit.rolling.y}, pot.ghost,
                       ColourRolling));
}

// --- The shots found on the whole table ---

// A ball's centre may lie this far outside the rails (the pixel grid) and
// still be on the cloth.
constexpr double OnCloth = 0.5;
// The rings that number the easiest pots lie this many pixels apart, outside the ball.
constexpr float RingGap = 3.0f;

Spot pocketSpot(const ShotInput& in, int slot) {
    return Spot{static_cast<double>(in.pocketX[static_cast<size_t>(slot)]),
                static_cast<double>(in.pocketY[static_cast<size_t>(slot)])};
}

std::array<Spot, PocketCount> pocketsOf(const ShotInput& in) {
    std::array<Spot, PocketCount> p{};
    for (size_t k = 0; k < PocketCount; ++k) p[k] = pocketSpot(in, static_cast<int>(k) + 1);
    return p;
}

int targetIndex(const ShotInput& in) {
    for (int i = 0; i < in.balls.count; ++i)
        if (isTarget(in, i)) return i;
    return -1;
}

// The ball aimed at is the cue ball: as white as a cue ball, and at least as
// white as the ball the scan took for it.
bool aimedAtCue(const ShotInput& in) {
    const TableBalls& b = in.balls;
    const int t = targetIndex(in);
    if (t < 0 || b.cueShare[t] < CueShareNeeded) return false;
    return b.cue < 0 || b.cue >= b.count || b.cueShare[t] >= b.cueShare[b.cue];
}

bool cueKnown(const ShotInput& in) { return in.balls.scanned && in.balls.cue >= 0 && in.balls.cue < in.balls.count; }

Point roundedScreen(const ShotInput& in, Spot p, int16_t& hx, int16_t& hy) {
    hx = saturate16(std::nearbyint(p.x));
    hy = saturate16(std::nearbyint(p.y));
    return screenPointOf(in.windowLeft, in.windowTop, hx, hy, in.nudgeX, in.nudgeY);
}

// The shot found in place of the pot, with its marks.
struct Found {
    AimShot shot = AimShot::Pot;
    Spot cursorAt;  // window-relative, for a kick or a combination
    std::vector<Mark> marks;
};

void kickMarks(const ShotInput& in, const Kick& k, uint32_t colour, std::vector<Mark>& out) {
    const TableBalls& balls = in.balls;
    Spot from = ballSpot(balls, balls.cue);
    for (int i = 0; i < k.cushions; ++i) {
        const Spot at = k.at[static_cast<size_t>(i)];
        out.push_back(line(from, at, colour));
        out.push_back(circle(static_cast<float>(at.x), static_cast<float>(at.y), in.radius, colour));
        from = at;
    }
    out.push_back(line(from, k.end, colour));
}

// Kicks are looked for when the cue ball's straight way to the ghost-ball
// point is blocked (解球), or always (总是解球).
bool planKick(const ShotInput& in, const Pots& pots, int slot, const Rails& rails, const Mouths& mouths,
              Found& found) {
    const bool always = in.settings.option(TableOption::KicksAlways);
    if (!(always || in.settings.option(TableOption::Kicks)) || !cueKnown(in) || !validSlot(slot) || slot == 0)
        return false;
    const PotCheck& pot = pots[slot];
    if (!pot.valid || (pot.cuePathClear && !always)) return false;
    const TableBalls& balls = in.balls;
    KickInput k;
    k.cue = ballSpot(balls, balls.cue);
    k.target = targetSpot(in);
    k.radius = static_cast<double>(in.radius);
    k.rails = rails;
    k.mouths = mouths;
    for (int i = 0; i < balls.count && k.otherCount < k.others.size(); ++i)
        if (i != balls.cue && !isTarget(in, i)) k.others[k.otherCount++] = ballSpot(balls, i);
    KickChoice choice;
    if (pot.objectPathClear && pot.ghostOnTable) {
        const Spot pocket = pocketSpot(in, slot);
        const double d = distance(pocket.x, pocket.y, k.target.x, k.target.y);
        k.aim = pot.ghost;
        k.potDirection = Spot{(pocket.x - k.target.x) / d, (pocket.y - k.target.y) / d};
        choice = bestKicks(k);
    }
    if (choice.count == 0) {
        // No kick pots it: a kick that merely reaches the target, when the
        // cue ball cannot reach it straight.
        const double d = distance(k.cue.x, k.cue.y, k.target.x, k.target.y);
        if (d <= 2.0 * k.radius) return false;
        const double s = (d - 2.0 * k.radius) / d;
        const Spot contact{k.cue.x + s * (k.target.x - k.cue.x), k.cue.y + s * (k.target.y - k.cue.y)};
        bool straight = true;
        for (size_t i = 0; i < k.otherCount && straight; ++i)
            if (pathTouches(k.cue, contact, k.others[i], k.radius)) straight = false;
        if (straight) return false;
        k.pot = false;
        choice = bestKicks(k);
        if (choice.count == 0) return false;
    }
    found.shot = AimShot::Kick;
    found.cursorAt = choice.best[0].at[0];
    if (choice.count > 1) kickMarks(in, choice.best[1], ColourKick, found.marks);
    kickMarks(in, choice.best[0], ColourKickBest, found.marks);
    return true;
}

bool planCombination(const ShotInput& in, const Pots& pots, const Rails& rails, const Mouths& mouths,
                     Found& found) {
    if (!in.settings.option(TableOption::Combos) || !cueKnown(in)) return false;
    for (int k = 1; k <= 6; ++k)
        if (pots[k].makeable) return false;
    const TableBalls& balls = in.balls;
    ComboInput c;
    c.cue = ballSpot(balls, balls.cue);
    c.target = targetSpot(in);
    c.radius = static_cast<double>(in.radius);
    c.rails = rails;
    c.mouths = mouths;
    c.pockets = pocketsOf(in);
    for (int i = 0; i < balls.count && c.otherCount < c.others.size(); ++i)
        if (i != balls.cue && !isTarget(in, i)) c.others[c.otherCount++] = ballSpot(balls, i);
    const Combination best = bestCombination(c);
    if (!best.valid) return false;
    found.shot = AimShot::Combination;
    found.cursorAt = best.targetGhost;
    const float R = in.radius;
    found.marks.push_back(line(c.target, best.ballGhost, ColourCombo));
    found.marks.push_back(line(c.others[best.ball], c.pockets[static_cast<size_t>(best.pocket)], ColourCombo));
    found.marks.push_back(
        circle(static_cast<float>(best.ballGhost.x), static_cast<float>(best.ballGhost.y), R, ColourCombo));
    found.marks.push_back(
        circle(static_cast<float>(best.targetGhost.x), static_cast<float>(best.targetGhost.y), R, ColourCombo));
    return true;
}

bool planTableShots(const ShotInput& in, const Rails& rails, Found& found) {
    if (!in.settings.option(TableOption::BestShots) || !in.balls.scanned || !aimedAtCue(in)) return false;
    const TableBalls& balls = in.balls;
    TableShotsInput t;
    t.cue = targetSpot(in);
    t.radius = static_cast<double>(in.radius);
    t.rails = rails;
    t.pockets = pocketsOf(in);
    const Spot centre{0.5 * (rails.left + rails.right), 0.5 * (rails.top + rails.bottom)};
    for (size_t k = 0; k < PocketCount; ++k) t.facings[k] = pocketFacing(t.pockets[k], centre, k != 1 && k != 4);
    for (int i = 0; i < balls.count && t.ballCount < t.balls.size(); ++i)
        if (!isTarget(in, i)) t.balls[t.ballCount++] = ballSpot(balls, i);
    const TableShots shots = easiestPots(t);
    if (shots.count == 0) return false;
    found.shot = AimShot::TableShots;
    const float R = in.radius;
    found.marks.push_back(circle(static_cast<float>(t.cue.x), static_cast<float>(t.cue.y), R, ColourRed));
    for (int r = 0; r < shots.count; ++r) {
        const TableShot& s = shots.at[static_cast<size_t>(r)];
        const Spot ball = t.balls[s.ball];
        found.marks.push_back(line(ball, t.pockets[static_cast<size_t>(s.pocket)], ColourBestShot));
        found.marks.push_back(line(t.cue, s.ghost, ColourBestShot));
        for (int ring = 1; ring <= r + 1; ++ring)
            found.marks.push_back(circle(static_cast<float>(ball.x), static_cast<float>(ball.y),
                                         R + RingGap * static_cast<float>(ring), ColourBestShot));
    }
    return true;
}

// The pockets the cue ball's tangent or rolling line runs into before a
// cushion, ringed; for the pot of `slot`.
void scratchMarks(const ShotInput& in, const Pots& pots, int slot, std::vector<Mark>& out) {
    if (!in.settings.option(TableOption::ScratchWarn) || !cueKnown(in) || !validSlot(slot)) return;
    // A cue ball that cannot reach the ghost-ball point runs nowhere from it.
    const PotCheck& pot = pots[slot];
    if (!pot.valid || !pot.cuePathClear) return;
    const CueAfterHit hit = cueAfterHit(ballSpot(in.balls, in.balls.cue), pot.ghost, targetSpot(in));
    if (!hit.valid || hit.cutDegrees >= 90.0) return;
    const Rails rails = railsOf(in);
    const Mouths mouths = mouthsOf(pocketsOf(in), static_cast<double>(in.radius));
    const int tangent = hit.tangentValid ? scratchPocket(pot.ghost, hit.tangent, rails, mouths) : -1;
    const int rolling = scratchPocket(pot.ghost, hit.rolling, rails, mouths);
    const auto ring = [&](int k) {
        const Spot p = pocketSpot(in, k + 1);
        out.push_back(circle(static_cast<float>(p.x), static_cast<float>(p.y), 2.0f * in.radius, ColourScratch));
    };
    if (tangent >= 0) ring(tangent);
    if (rolling >= 0 && rolling != tangent) ring(rolling);
}

bool onCloth(const ShotInput& in, const Rails& rails) {
    if (!rails.contains(targetSpot(in), OnCloth)) return false;
    return !cueKnown(in) || rails.contains(ballSpot(in.balls, in.balls.cue), OnCloth);
}

// The shot found in place of the pot towards `slot`, if any.
Found foundShot(const ShotInput& in, const Pots& pots, int slot) {
    Found found;
    if (!in.balls.scanned) return found;
    const Rails rails = railsOf(in);
    if (!onCloth(in, rails)) return found;
    if (planTableShots(in, rails, found)) return found;
    if (aimedAtCue(in)) return found;
    const Mouths mouths = mouthsOf(pocketsOf(in), static_cast<double>(in.radius));
    if (planKick(in, pots, slot, rails, mouths, found)) return found;
    found = Found{};
    if (planCombination(in, pots, rails, mouths, found)) return found;
    return Found{};
}

}  // namespace

Rails railsOf(const ShotInput& in) {
    // The cloth's first and last pixels, inside the corner pockets; the noses
    // lie between the last cushion pixel and the first cloth pixel.
    const int left = in.pocketX[1] + in.clothInset, top = in.pocketY[1] + in.clothInset;
    const int right = in.pocketX[3] - in.clothInset, bottom = in.pocketY[4] - in.clothInset;
    return railsInside(left - 0.5, top - 0.5, right + 0.5, bottom + 0.5, static_cast<double>(in.radius));
}

PotCheck potCheckOf(const ShotInput& in, int slot) {
    const TableBalls& balls = in.balls;
    if (!balls.scanned || !validSlot(slot)) return {};
    PotInput pot;
    pot.object = targetSpot(in);
    pot.pocket = Spot{static_cast<double>(in.pocketX[static_cast<size_t>(slot)]),
                      static_cast<double>(in.pocketY[static_cast<size_t>(slot)])};
    pot.radius = static_cast<double>(in.radius);
    pot.rails = railsOf(in);
    pot.cueKnown = balls.cue >= 0 && balls.cue < balls.count;
    if (pot.cueKnown) pot.cue = ballSpot(balls, balls.cue);
    for (int i = 0; i < balls.count && pot.otherCount < pot.others.size(); ++i) {
        if (i == balls.cue || isTarget(in, i)) continue;
        pot.others[pot.otherCount++] = ballSpot(balls, i);
    }
    return checkPot(pot);
}

bool aimPointOf(const ShotInput& in, int slot, int16_t& x, int16_t& y) {
    if (!validSlot(slot)) return false;
    const auto s = static_cast<size_t>(slot);
    const GhostBallPoint p = ghostBallPoint({static_cast<double>(in.targetX), static_cast<double>(in.targetY),
                                             static_cast<double>(in.pocketX[s]), static_cast<double>(in.pocketY[s]),
                                             static_cast<double>(in.radius)});
    if (!p.valid) return false;
    x = p.x;
    y = p.y;
    return true;
}

Point screenPointOf(int16_t windowLeft, int16_t windowTop, int16_t x, int16_t y, int16_t nudgeX, int16_t nudgeY) {
    // The sums are 16-bit screen coordinates: saturate rather than wrap.
    return Point{saturate16(static_cast<double>(windowLeft) + x + nudgeX),
                 saturate16(static_cast<double>(windowTop) + y + nudgeY)};
}

AimPlan planAim(const ShotInput& in) {
    AimPlan plan;
    plan.aimPointX = in.aimPointX;
    plan.aimPointY = in.aimPointY;
    double bestDistance = 10000.0;
    for (int k = 1; k <= 6; ++k) {
        const auto s = static_cast<size_t>(k);
        const double dk = distance(in.targetX, in.targetY, in.pocketX[s], in.pocketY[s]);
        aimPointOf(in, k, plan.aimPointX[s], plan.aimPointY[s]);
        if (dk < bestDistance) {  // strict: on a tie the lower-numbered pocket stays
            bestDistance = dk;
            plan.slot = static_cast<int16_t>(k);
        }
    }
    aimPointOf(in, 0, plan.aimPointX[0], plan.aimPointY[0]);

    const Pots pots(in);
    if (in.settings.option(TableOption::SmartPocket)) plan.slot = smartPocket(in, pots, plan.slot);
    plan.placeCursor = in.settings.moveCursor;
    plan.cursor = cursorFor(in, plan.aimPointX, plan.aimPointY, plan.slot);

    Found found = foundShot(in, pots, plan.slot);
    plan.shot = found.shot;
    plan.show = in.settings.showGuides;
    switch (found.shot) {
        case AimShot::Pot: break;
        case AimShot::Kick:
        case AimShot::Combination: plan.cursor = roundedScreen(in, found.cursorAt, plan.holdX, plan.holdY); break;
        case AimShot::TableShots:
            // Instead of an aim: nothing moves, the easiest pots are shown.
            plan.placeCursor = false;
            plan.holdX = saturate16(in.targetX);
            plan.holdY = saturate16(in.targetY);
            if (plan.show) plan.marks = std::move(found.marks);
            return plan;
    }
    if (!plan.show) return plan;
    const float R = in.radius;
    plan.marks.push_back(circle(static_cast<float>(in.targetX), static_cast<float>(in.targetY), R, ColourRed));
    for (size_t k = 1; k <= 6; ++k)
        plan.marks.push_back(
            circle(plan.aimPointX[k], plan.aimPointY[k], R, pocketColour(in, pots, static_cast<int>(k))));
    plan.marks.push_back(circle(plan.aimPointX[0], plan.aimPointY[0], R, ColourYellow));
    plan.marks.push_back(pocketLine(in, plan.aimPointX, plan.aimPointY, plan.slot, ColourCyan));
    if (found.shot == AimShot::Pot) {
        cueGuides(in, pots, plan.slot, plan.marks);
        scratchMarks(in, pots, plan.slot, plan.marks);
    } else {
        // The cue ball does not take the straight line: its lines are the shot's.
        plan.marks.insert(plan.marks.end(), found.marks.begin(), found.marks.end());
    }
    return plan;
}

FollowPlan planFollow(const ShotInput& in, int cx, int cy) {
    FollowPlan plan;
    plan.aimPointX = in.aimPointX;
    plan.aimPointY = in.aimPointY;
    const int16_t before = in.slot;
    if (validSlot(before))
        aimPointOf(in, before, plan.aimPointX[static_cast<size_t>(before)], plan.aimPointY[static_cast<size_t>(before)]);

    // Nearest aim point to the cursor. The running best is kept rounded, so a
    // later slot wins only when it beats the earlier distance rounded.
    double best = 1000.0;
    for (int s = 0; s < SlotCount; ++s) {
        const double e = distance(cx, cy, plan.aimPointX[static_cast<size_t>(s)], plan.aimPointY[static_cast<size_t>(s)]);
        if (e < best) {
            best = std::nearbyint(e);
            plan.slot = static_cast<int16_t>(s);
        }
    }

    const float R = in.radius;
    plan.cursor = cursorFor(in, plan.aimPointX, plan.aimPointY, plan.slot);
    const auto cs = static_cast<size_t>(plan.slot);
    const float e = distanceF(static_cast<float>(cx), static_cast<float>(cy), plan.aimPointX[cs], plan.aimPointY[cs]);
    if (in.settings.moveCursor) plan.cursorPlacements = e < R ? 2 : 1;

    if (!in.settings.showGuides) return plan;
    const Pots pots(in);
    if (validSlot(before)) plan.marks.push_back(pocketLine(in, plan.aimPointX, plan.aimPointY, before, ColourRed));
    plan.marks.push_back(pocketLine(in, plan.aimPointX, plan.aimPointY, plan.slot, ColourCyan));
    if (plan.slot == 0) plan.marks.push_back(circle(in.pocketX[0], in.pocketY[0], R, ColourYellow));
    for (int k = 1; k <= 6; ++k) {
        const auto s = static_cast<size_t>(k);
        const uint32_t colour = pocketColour(in, pots, k);
        plan.marks.push_back(circle(in.pocketX[s], in.pocketY[s], R, colour));
        plan.marks.push_back(circle(plan.aimPointX[s], plan.aimPointY[s], R, colour));
    }
    plan.marks.push_back(circle(plan.aimPointX[0], plan.aimPointY[0], R, ColourYellow));
    cueGuides(in, pots, plan.slot, plan.marks);
    scratchMarks(in, pots, plan.slot, plan.marks);
    return plan;
}

std::vector<Mark> bankMarks(const ShotInput& in, Spot t, Spot q, bool atRails) {
    constexpr Cushion All[4] = {Cushion::Top, Cushion::Bottom, Cushion::Left, Cushion::Right};
    std::vector<Mark> out;
    if (!atRails) {
        // A line from one ball to the other's mirror image in a cushion line
        // crosses that line where a one-cushion bank between the two strikes it.
        const Rails pocketLines{static_cast<double>(in.pocketX[1]), static_cast<double>(in.pocketY[1]),
                                static_cast<double>(in.pocketX[3]), static_cast<double>(in.pocketY[4])};
        for (Cushion c : All) out.push_back(line(t, mirror(q, c, pocketLines), ColourYellow));
        for (Cushion c : All) out.push_back(line(q, mirror(t, c, pocketLines), ColourYellow));
        out.push_back(line(q, t, ColourMagenta));
        return out;
    }
    const Rails rails = railsOf(in);
    for (Cushion c : All) {
        const BankPath path = bankPath(t, q, &c, 1, rails);
        if (!path.valid) continue;
        out.push_back(line(t, path.at[0], ColourYellow));
        out.push_back(line(path.at[0], q, ColourYellow));
    }
    for (Cushion first : All)
        for (Cushion second : All) {
            if (first == second) continue;
            const Cushion order[2] = {first, second};
            const BankPath path = bankPath(t, q, order, 2, rails);
            if (!path.valid) continue;
            out.push_back(line(t, path.at[0], ColourTwoCushion));
            out.push_back(line(path.at[0], path.at[1], ColourTwoCushion));
            out.push_back(line(path.at[1], q, ColourTwoCushion));
        }
    out.push_back(line(q, t, ColourMagenta));
    return out;
}

}  // namespace velmora
