// Whole-table shot geometry.
#include "geometry/table_shots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

using namespace spot;

constexpr double Pi = 3.14159265358979323846;
// Below this a length counts as none.
constexpr double Tiny = 1e-9;
// The share of a rolling ball's forward spin that turns into speed along its
// original line once the cloth has taken up the slide (a solid sphere: 2/7).
constexpr double RollShare = 2.0 / 7.0;
// A ghost point may lie this far outside the rails and still be reached: the
// pixel grid.
constexpr double RailSlack = 0.5;


// The line of a cushion's rail: a horizontal line (y = value) for top and
// bottom, a vertical one (x = value) for left and right.
bool horizontal(Cushion c) { return c == Cushion::Top || c == Cushion::Bottom; }
double railLine(Cushion c, const Rails& r) {
    switch (c) {
        case Cushion::Top: return r.top;
        case Cushion::Bottom: return r.bottom;
        case Cushion::Left: return r.left;
        case Cushion::Right: return r.right;
    }
    return 0.0;
}

// Where the segment a-b crosses a cushion's rail line, as a share of the way
// from a; false when it does not cross it between the two ends.
bool crossing(Spot a, Spot b, Cushion c, const Rails& r, Spot& at) {
    const double line = railLine(c, r);
    const double from = horizontal(c) ? a.y : a.x;
    const double to = horizontal(c) ? b.y : b.x;
    if (std::fabs(to - from) < Tiny) return false;
    const double s = (line - from) / (to - from);
    if (!(s > 0.0 && s < 1.0)) return false;
    at = a + s * (b - a);
    // On the rail's own stretch, between the two rails across it.
    return horizontal(c) ? at.x >= r.left && at.x <= r.right : at.y >= r.top && at.y <= r.bottom;
}

}  // namespace

Rails railsInside(double noseLeft, double noseTop, double noseRight, double noseBottom, double radius) {
    return Rails{noseLeft + radius, noseTop + radius, noseRight - radius, noseBottom - radius};
}

double segmentDistance(Spot p, Spot a, Spot b) {
    const Spot ab = b - a;
    const double len2 = dot(ab, ab);
    if (len2 < Tiny) return length(p - a);
    const double t = std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
    return length(p - (a + t * ab));
}

bool pathTouches(Spot from, Spot to, Spot ball, double radius) {
    return segmentDistance(ball, from, to) < 2.0 * radius;
}

PotCheck checkPot(const PotInput& in) {
    PotCheck out;
    const Spot toPocket = in.pocket - in.object;
    const double d = length(toPocket);
    if (d < Tiny) return out;
    out.valid = true;
    const Spot n = (1.0 / d) * toPocket;
    out.ghost = in.object - (2.0 * in.radius) * n;
    out.ghostOnTable = in.rails.contains(out.ghost, RailSlack);

    const size_t count = std::min(in.otherCount, in.others.size());
    out.objectPathClear = !(in.cueKnown && pathTouches(in.object, in.pocket, in.cue, in.radius));
    for (size_t i = 0; i < count && out.objectPathClear; ++i)
        if (pathTouches(in.object, in.pocket, in.others[i], in.radius)) out.objectPathClear = false;

    if (in.cueKnown) {
        for (size_t i = 0; i < count && out.cuePathClear; ++i)
            if (pathTouches(in.cue, out.ghost, in.others[i], in.radius)) out.cuePathClear = false;
        const Spot travel = out.ghost - in.cue;
        const double t = length(travel);
        // A cue ball already on the ghost point pushes the ball straight on.
        if (t >= Tiny) out.cutDegrees = std::acos(std::clamp(dot((1.0 / t) * travel, n), -1.0, 1.0)) * 180.0 / Pi;
    }
    out.makeable = out.objectPathClear && out.cuePathClear && out.ghostOnTable && out.cutDegrees < CutLimitDegrees;
    return out;
}

CueAfterHit cueAfterHit(Spot cue, Spot ghost, Spot object) {
    CueAfterHit out;
    const Spot travel = ghost - cue;
    const Spot centres = object - ghost;
    const double t = length(travel), c = length(centres);
    if (t < Tiny || c < Tiny) return out;
    out.valid = true;
    const Spot v = (1.0 / t) * travel;
    const Spot n = (1.0 / c) * centres;
    const double along = std::clamp(dot(v, n), -1.0, 1.0);
    out.cutDegrees = std::acos(along) * 180.0 / Pi;
    // What the hit leaves of the cue ball's speed: the part square to the line
    // of centres, sin(cut) long.
    const Spot square = v - along * n;
    const double s = length(square);
    out.tangentValid = s >= Tiny;
    if (out.tangentValid) out.tangent = (1.0 / s) * square;
    const Spot roll = square + (RollShare * along) * n;
    const double r = length(roll);
    out.rolling = r >= Tiny ? (1.0 / r) * roll : n;
    return out;
}

Spot rayToRails(Spot from, Spot dir, const Rails& rails) {
    double t = std::numeric_limits<double>::infinity();
    if (dir.x > Tiny) t = std::min(t, (rails.right - from.x) / dir.x);
    if (dir.x < -Tiny) t = std::min(t, (rails.left - from.x) / dir.x);
    if (dir.y > Tiny) t = std::min(t, (rails.bottom - from.y) / dir.y);
    if (dir.y < -Tiny) t = std::min(t, (rails.top - from.y) / dir.y);
    if (!std::isfinite(t)) return from;
    return from + std::max(t, 0.0) * dir;
}

Spot mirror(Spot p, Cushion c, const Rails& rails) {
    const double line = railLine(c, rails);
    return horizontal(c) ? Spot{p.x, 2.0 * line - p.y} : Spot{2.0 * line - p.x, p.y};
}

BankPath bankPath(Spot from, Spot to, const Cushion* cushions, int count, const Rails& rails) {
    BankPath out;
    if (count < 1 || count > 2) return out;
    if (count == 2 && cushions[0] == cushions[1]) return out;
    // Unfold: the target's image in the last cushion, then that image's image
    // in the first. The straight line to it crosses the first rail where the
    // ball must strike it; from there the line towards the first image crosses
    // the second rail.
    const Spot image2 = count == 2 ? mirror(to, cushions[1], rails) : to;
    const Spot image1 = mirror(image2, cushions[0], rails);
    if (!crossing(from, image1, cushions[0], rails, out.at[0])) return out;
    if (count == 2 && !crossing(out.at[0], image2, cushions[1], rails, out.at[1])) return out;
    out.hits = count;
    out.valid = true;
    return out;
}

}  // namespace velmora
