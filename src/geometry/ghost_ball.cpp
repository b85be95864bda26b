// The ghost-ball point.
#include "geometry/ghost_ball.h"

#include <cmath>

#include "model/numeric.h"

namespace velmora {

// Both distances keep to their own precision throughout; ghostBallPoint uses the double one to
// refuse coincident centres and to scale its direction to unit length.
float distanceF(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

double distance(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

GhostBallPoint ghostBallPoint(const GhostBallInput& in) {
    const double d = distance(in.targetX, in.targetY, in.pocketX, in.pocketY);
    if (d == 0.0) return {};
    const double twoR = 2.0 * in.radius;
    GhostBallPoint p;
    p.valid = true;
    // With the target at y 100, the pocket at y 0 and radius 10, y becomes 100 + 20 * 100 / 100 =
    // 120.
    p.x = saturate16(std::nearbyint(in.targetX + twoR * (in.targetX - in.pocketX) / d));
    p.y = saturate16(std::nearbyint(in.targetY + twoR * (in.targetY - in.pocketY) / d));
    return p;
}

}  // namespace velmora
