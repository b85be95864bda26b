// Kicks, combinations, the easiest pots and scratches.
#include "geometry/shot_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

using namespace spot;

// Finds shots by straight-line geometry between four rails: kicks, combinations, ranked pots and
// the pocket a ray runs into. For a kick, kickBase mirrors the aim in the cushions to get a start
// angle and replays it with trace, which decides whether an angle counts; windowSide then repeats
// trace to measure the room on each side. Pots and combinations score their candidates, and the
// lowest score wins. Directions must be unit vectors, since lengths along them are read as
// distances. Nothing is kept between calls.
constexpr double Pi = 3.14159265358979323846;
constexpr double Tiny = 1e-9;
constexpr double Infinite = std::numeric_limits<double>::infinity();
// A ghost point may lie this far outside the rails and still be reached: the pixel grid.
constexpr double RailSlack = 0.5;

double degrees(double radians) { return radians * 180.0 / Pi; }
// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN;
// hence the clamp.
double angleBetween(Spot unitA, Spot unitB) { return degrees(std::acos(std::clamp(dot(unitA, unitB), -1.0, 1.0))); }

// Distance along a ray from `from` (inside the rails) to the rails, and which
// rail it meets; `corner` when it meets two at once.
struct RailHit {
    double t = Infinite;
    Cushion cushion = Cushion::Top;
    bool corner = false;
};
// Only the rail ahead on each axis is measured, and an axis with almost no movement stays
// infinite. From (10, 20) along (0.6, 0.8) with right 100 and bottom 50, tx is 150 and ty 37.5, so
// the hit is Bottom at 37.5. With no direction at all t stays infinite, which callers test for.
RailHit railHit(Spot from, Spot dir, const Rails& r) {
    double tx = Infinite, ty = Infinite;
    if (dir.x > Tiny) tx = (r.right - from.x) / dir.x;
    if (dir.x < -Tiny) tx = (r.left - from.x) / dir.x;
    if (dir.y > Tiny) ty = (r.bottom - from.y) / dir.y;
    if (dir.y < -Tiny) ty = (r.top - from.y) / dir.y;
    RailHit hit;
    if (tx < ty) {
        hit.t = tx;
        hit.cushion = dir.x > 0 ? Cushion::Right : Cushion::Left;
    } else {
        hit.t = ty;
        hit.cushion = dir.y > 0 ? Cushion::Bottom : Cushion::Top;
    }
    hit.corner = std::isfinite(tx) && std::isfinite(ty) && std::fabs(tx - ty) < 1e-7;
    return hit;
}

bool horizontal(Cushion c) { return c == Cushion::Top || c == Cushion::Bottom; }

// One trace of the cue ball at `angle` off the given cushions: the points
// where it meets them and where it ends; false when it does not count.
bool trace(const KickInput& in, const Cushion* order, int count, double angle, Kick* out) {
    // Each leg needs its start: count cushions make count + 1 legs.
    std::array<Spot, MaxKickCushions + 1> from{};
    Spot pos = in.cue;
    Spot dir{std::cos(angle), std::sin(angle)};
    for (int i = 0; i < count; ++i) {
        const RailHit hit = railHit(pos, dir, in.rails);
        // A corner hit has no single cushion to reflect from, so it is refused along with a hit on
        // any cushion other than the next in the order.
        if (!std::isfinite(hit.t) || hit.corner || hit.cushion != order[i] || hit.t <= Tiny) return false;
        from[static_cast<size_t>(i)] = pos;
        pos = pos + hit.t * dir;
        // These points are written before the later checks, so after a false return the kick may
        // be half filled and must be dropped.
        if (out != nullptr) out->at[static_cast<size_t>(i)] = pos;
        // Reversing this component turns the ray away from the rail it stands on, so the next
        // railHit cannot meet that same rail again.
        if (horizontal(hit.cushion))
            dir.y = -dir.y;
        else
            dir.x = -dir.x;
    }
    from[static_cast<size_t>(count)] = pos;

    // The last leg: to the ghost-ball point within the tolerance, or onto the target.
    const double toRail = railHit(pos, dir, in.rails).t;
    const Spot aim = in.pot ? in.aim : in.target;
    // How far along the ray the point nearest the aim lies; zero or less means the aim is behind
    // the last bounce.
    const double s = dot(aim - pos, dir);
    if (s <= Tiny) return false;
    const double across = length(aim - (pos + s * dir));
    double reach = s;
    if (in.pot) {
        if (across > PotToleranceRadii * in.radius) return false;
        if (angleBetween(dir, in.potDirection) >= CutLimitDegrees) return false;
    } else {
        const double contact = 2.0 * in.radius;
        if (across >= contact) return false;
        // The centres touch before the closest approach. With radius 10, s 100 and across 12,
        // contact is 20 and the ball stops at 100 - sqrt(400 - 144) = 84.
        reach = s - std::sqrt(contact * contact - across * across);
        if (reach <= Tiny) return false;
    }
    // Beyond toRail the ball would meet one more cushion before arriving.
    if (reach > toRail + Tiny) return false;
    const Spot end = pos + reach * dir;

    // Every leg two radii wide, clear of the other balls, of the target
    // before the last leg, and of the mouths.
    for (int i = 0; i <= count; ++i) {
        const Spot a = from[static_cast<size_t>(i)];
        const Spot b = i < count ? from[static_cast<size_t>(i) + 1] : end;
        for (size_t k = 0; k < std::min(in.otherCount, in.others.size()); ++k)
            if (pathTouches(a, b, in.others[k], in.radius)) return false;
        if (i < count && pathTouches(a, b, in.target, in.radius)) return false;
        if (legMouth(a, b, in.mouths) >= 0) return false;
    }
    if (out != nullptr) {
        out->end = end;
        out->startDegrees = degrees(angle);
    }
    return true;
}

// The unfolded image of the aim in the cushions, last cushion first.
Spot unfoldedImage(const KickInput& in, const Cushion* order, int count) {
    // Straight flight to this image equals the bounced path to the aim. With Top at y 0, an aim at
    // (30, 40) has its image at (30, -40). The last cushion is undone first, because its
    // reflection is the one nearest the aim.
    Spot image = in.pot ? in.aim : in.target;
    for (int i = count - 1; i >= 0; --i) image = mirror(image, order[i], in.rails);
    return image;
}

// How far the start may turn to one side (radians), up to `bound`.
double windowSide(const KickInput& in, const Cushion* order, int count, double start, double side, double bound) {
    // The start itself must already pass trace, because lo begins at 0 as a passing angle. The
    // walk stops at the first failing step, so passing angles beyond a gap do not count, and a gap
    // narrower than one step can go unnoticed.
    double lo = 0.0, hi = bound;
    const double step = bound / WindowSteps;
    for (int j = 1; j <= WindowSteps; ++j) {
        const double a = step * j;
        if (!trace(in, order, count, start + side * a, nullptr)) {
            // From here trace passes at lo and fails at hi. If 0.03 passes and 0.04 fails, the
            // first middle tried is 0.035; returning lo gives an angle that was seen to pass.
            hi = a;
            for (int b = 0; b < WindowBisections; ++b) {
                const double mid = 0.5 * (lo + hi);
                if (trace(in, order, count, start + side * mid, nullptr))
                    lo = mid;
                else
                    hi = mid;
            }
            return lo;
        }
        lo = a;
    }
    return lo;
}

// The upper limit on count also protects the fixed arrays that trace and Kick index by cushion.
bool validOrder(const Cushion* order, int count) {
    if (count < 1 || count > MaxKickCushions) return false;
    for (int i = 1; i < count; ++i)
        if (order[i] == order[i - 1]) return false;
    return true;
}

// The kick's path without its window, and the bound on the window (radians a side).
bool kickBase(const KickInput& in, const Cushion* order, int count, Kick& kick, double& start, double& bound) {
    // bestKicks reuses a slot after a failed order, so whatever that attempt left must be cleared.
    kick = Kick{};
    if (!validOrder(order, count)) return false;
    if (!in.rails.contains(in.cue, RailSlack)) return false;
    if (in.pot && !in.rails.contains(in.aim, RailSlack)) return false;
    const Spot image = unfoldedImage(in, order, count);
    const Spot line = image - in.cue;
    const double L = length(line);
    if (L < Tiny) return false;
    start = std::atan2(line.y, line.x);
    // An order whose central angle fails is dropped here, even if a slightly turned start would
    // have counted.
    if (!trace(in, order, count, start, &kick)) return false;
    const double tolerance = in.pot ? PotToleranceRadii * in.radius : 2.0 * in.radius;
    // Unfolded, the kick is one line of length L, and this turn makes it miss the image by the
    // tolerance. With tolerance 20 and L 400 it is asin(0.05), about 2.87 degrees. The min keeps
    // asin in its domain when L is shorter than the tolerance.
    bound = std::asin(std::min(1.0, tolerance / L));
    kick.valid = true;
    kick.cushions = count;
    std::copy(order, order + count, kick.order.begin());
    return true;
}

// Windows are compared in whole hundredths of a degree: 1.234 and 1.231 both give 123, and the
// kick with fewer cushions then wins.
long long windowKey(const Kick& k) { return std::llround(k.windowDegrees * 100.0); }
bool better(const Kick& a, const Kick& b) {
    if (!b.valid) return a.valid;
    if (!a.valid) return false;
    if (windowKey(a) != windowKey(b)) return windowKey(a) > windowKey(b);
    return a.cushions < b.cushions;
}

}  // namespace

Mouths mouthsOf(const std::array<Spot, PocketCount>& pockets, double ballRadius) {
    Mouths m;
    m.at = pockets;
    m.radius = MouthRadii * ballRadius;
    return m;
}

int legMouth(Spot a, Spot b, const Mouths& mouths) {
    for (size_t k = 0; k < mouths.at.size(); ++k) {
        const Spot p = mouths.at[k];
        const double d = segmentDistance(p, a, b);
        // The second test lets a leg start inside a mouth and leave it: 20 from the pocket and
        // moving away, d stays 20 and does not count. The lowest matching index is returned, not
        // the mouth entered first.
        if (d < mouths.radius && d < length(a - p) - Tiny) return static_cast<int>(k);
    }
    return -1;
}

Kick kickPath(const KickInput& in, const Cushion* order, int count) {
    Kick kick;
    double start = 0, bound = 0;
    if (!kickBase(in, order, count, kick, start, bound)) return Kick{};
    kick.windowDegrees = degrees(windowSide(in, order, count, start, 1.0, bound) +
                                 windowSide(in, order, count, start, -1.0, bound));
    return kick;
}

KickChoice bestKicks(const KickInput& in) {
    constexpr Cushion All[4] = {Cushion::Top, Cushion::Bottom, Cushion::Left, Cushion::Right};
    struct Candidate {
        Kick kick;
        double start = 0, bound = 0;
    };
    // 4 + 12 + 36 orders of one to three cushions with no cushion twice in a row.
    std::array<Candidate, 52> found{};
    size_t n = 0;
    Cushion order[MaxKickCushions];
    for (Cushion a : All) {
        order[0] = a;
        // n moves only on success, so the next order overwrites a failed slot. Longer orders are
        // still tried when their shorter beginning fails.
        if (kickBase(in, order, 1, found[n].kick, found[n].start, found[n].bound)) ++n;
        for (Cushion b : All) {
            if (b == a) continue;
            order[1] = b;
            if (kickBase(in, order, 2, found[n].kick, found[n].start, found[n].bound)) ++n;
            for (Cushion c : All) {
                if (c == b) continue;
                order[2] = c;
                if (kickBase(in, order, 3, found[n].kick, found[n].start, found[n].bound)) ++n;
            }
        }
    }
    // Widest possible window first; once no bound can reach the second best
    // found, the rest need not be measured.
    std::stable_sort(found.begin(), found.begin() + static_cast<long>(n),
                     [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; });
    KickChoice choice;
    for (size_t i = 0; i < n; ++i) {
        Candidate& c = found[i];
        // Twice the bound is the most a window can be. If the second best has key 150 and this
        // bound is 0.7 degrees a side, 140 cannot reach it, nor can the later ones with smaller
        // bounds.
        if (choice.count == 2 && std::llround(degrees(2.0 * c.bound) * 100.0) < windowKey(choice.best[1])) break;
        c.kick.windowDegrees = degrees(windowSide(in, c.kick.order.data(), c.kick.cushions, c.start, 1.0, c.bound) +
                                       windowSide(in, c.kick.order.data(), c.kick.cushions, c.start, -1.0, c.bound));
        if (better(c.kick, choice.best[0])) {
            // The old best must move down before it is overwritten.
            choice.best[1] = choice.best[0];
            choice.best[0] = c.kick;
        } else if (better(c.kick, choice.best[1])) {
            choice.best[1] = c.kick;
        }
        choice.count = std::min(2, choice.count + 1);
    }
    return choice;
}

double potDifficulty(const DifficultyInput& in) {
    const Spot toPocket = in.pocket - in.object;
    const double dO = length(toPocket);
    if (dO < Tiny) return 0.0;
    const Spot u = (1.0 / dO) * toPocket;
    const Spot travel = in.ghost - in.cue;
    const double dC = length(travel);
    // A cue ball already at the ghost point has no travel direction, so the cut counts as
    // straight.
    const double cosCut = dC < Tiny ? 1.0 : dot((1.0 / dC) * travel, u);
    // The facing points from the pocket into the table and u into the pocket, hence the minus
    // sign.
    const double cosFacing = -dot(u, in.facing);
    // A cut of 90 degrees or more, or an approach from behind the pocket, is infinite; easiestPots
    // skips such scores.
    if (cosCut <= Tiny || cosFacing <= Tiny) return Infinite;
    const double alpha = std::atan(MouthRadii * in.radius * cosFacing / dO);
    // Lower is easier. With dC 200, radius 10 and alpha 0.1, a straight shot scores 100 and a 60
    // degree cut 200.
    return dC / (2.0 * in.radius * cosCut * alpha);
}

Spot pocketFacing(Spot pocket, Spot clothCentre, bool corner) {
    const double sx = clothCentre.x >= pocket.x ? 1.0 : -1.0;
    const double sy = clothCentre.y >= pocket.y ? 1.0 : -1.0;
    if (!corner) return Spot{0.0, sy};
    // Both components of sqrt(0.5) make a unit diagonal, whatever the table's proportions.
    const double h = std::sqrt(0.5);
    return Spot{sx * h, sy * h};
}

TableShots easiestPots(const TableShotsInput& in) {
    TableShots out;
    std::array<TableShot, MaxTableBalls> perBall{};
    size_t found = 0;
    const size_t count = std::min(in.ballCount, in.balls.size());
    for (size_t j = 0; j < count; ++j) {
        PotInput pot;
        pot.object = in.balls[j];
        pot.cueKnown = true;
        pot.cue = in.cue;
        pot.radius = in.radius;
        pot.rails = in.rails;
        for (size_t i = 0; i < count; ++i)
            if (i != j) pot.others[pot.otherCount++] = in.balls[i];
        bool any = false;
        TableShot best;
        for (size_t k = 0; k < PocketCount; ++k) {
            pot.pocket = in.pockets[k];
            const PotCheck check = checkPot(pot);
            if (!check.makeable) continue;
            const double score = potDifficulty({in.cue, check.ghost, pot.object, pot.pocket, in.facings[k], in.radius});
            if (!std::isfinite(score)) continue;
            // One pocket is kept for each ball, so the result never lists a ball twice; on equal
            // scores the earlier pocket stays.
            if (!any || score < best.score) {
                any = true;
                best = TableShot{j, static_cast<int>(k), check.ghost, check.cutDegrees, score};
            }
        }
        if (any) perBall[found++] = best;
    }
    std::stable_sort(perBall.begin(), perBall.begin() + static_cast<long>(found),
                     [](const TableShot& a, const TableShot& b) { return a.score < b.score; });
    out.count = static_cast<int>(std::min<size_t>(found, out.at.size()));
    std::copy(perBall.begin(), perBall.begin() + out.count, out.at.begin());
    return out;
}

Combination bestCombination(const ComboInput& in) {
    Combination best;
    const size_t count = std::min(in.otherCount, in.others.size());
    const double R = in.radius;
    // The ball at index skip is not tested; passing count as skip tests them all.
    auto clear = [&](Spot a, Spot b, size_t skip, bool cueInWay) {
        for (size_t i = 0; i < count; ++i)
            if (i != skip && pathTouches(a, b, in.others[i], R)) return false;
        return !(cueInWay && pathTouches(a, b, in.cue, R));
    };
    for (size_t j = 0; j < count; ++j) {
        const Spot B = in.others[j];
        for (size_t k = 0; k < PocketCount; ++k) {
            const Spot toPocket = in.pockets[k] - B;
            const double dB = length(toPocket);
            if (dB < Tiny) continue;
            const Spot nB = (1.0 / dB) * toPocket;
            // Worked backwards from the pocket: with the pocket at (0, 0), B at (100, 0) and R 10,
            // the target must arrive at (120, 0). The same step from gB then gives gT, where the
            // cue ball must arrive.
            const Spot gB = B - (2.0 * R) * nB;
            if (!in.rails.contains(gB, RailSlack)) continue;
            const Spot toGb = gB - in.target;
            const double dT = length(toGb);
            if (dT < Tiny) continue;
            const Spot u = (1.0 / dT) * toGb;
            const double cutBall = angleBetween(u, nB);
            if (cutBall >= ComboCutLimitDegrees) continue;
            const Spot gT = in.target - (2.0 * R) * u;
            if (!in.rails.contains(gT, RailSlack)) continue;
            const Spot travel = gT - in.cue;
            const double dC = length(travel);
            const double cutTarget = dC < Tiny ? 0.0 : angleBetween((1.0 / dC) * travel, u);
            if (cutTarget >= ComboCutLimitDegrees) continue;
            const double score = (dC / std::cos(cutTarget * Pi / 180.0)) * (dT / std::cos(cutBall * Pi / 180.0)) * dB;
            // The score is compared before the path checks, so balls in the way are looked for
            // only when the candidate would win.
            if (best.valid && score >= best.score) continue;
            if (!clear(in.cue, gT, count, false) || legMouth(in.cue, gT, in.mouths) >= 0) continue;
            if (!clear(in.target, gB, j, true) || legMouth(in.target, gB, in.mouths) >= 0) continue;
            // This leg is meant to end in a pocket, so legMouth is not asked.
            if (!clear(B, in.pockets[k], j, true)) continue;
            best = Combination{true, j, static_cast<int>(k), gT, gB, cutTarget, cutBall, score};
        }
    }
    return best;
}

int scratchPocket(Spot from, Spot dir, const Rails& rails, const Mouths& mouths) {
    // The ray is followed to its first rail only, without a bounce.
    const RailHit hit = railHit(from, dir, rails);
    if (!std::isfinite(hit.t)) return -1;
    const Spot rail = from + hit.t * dir;
    int chosen = -1;
    double nearest = Infinite;
    for (size_t k = 0; k < mouths.at.size(); ++k) {
        const Spot p = mouths.at[k];
        const double d = segmentDistance(p, from, rail);
        if (!(d < mouths.radius && d < length(from - p) - Tiny)) continue;
        // Where the ray first comes within the mouth.
        const double s = dot(p - from, dir);
        const double across = length(p - (from + s * dir));
        // With mouth radius 30, s 100 and across 18, entry is 100 - sqrt(900 - 324) = 76. The
        // inner max keeps rounding from giving sqrt a negative number, and the outer one makes a
        // start within the mouth count as 0.
        const double entry = std::max(0.0, s - std::sqrt(std::max(0.0, mouths.radius * mouths.radius - across * across)));
        if (entry < nearest) {
            nearest = entry;
            chosen = static_cast<int>(k);
        }
    }
    return chosen;
}

}  // namespace velmora
