// Where the cue ball's centre must be at contact to send an object ball to a
// pocket: on the line from the pocket through the ball, two radii beyond the
// ball's centre. Pure arithmetic on window-relative pixels, no state.
#pragma once
#include <cstdint>

namespace velmora {

struct GhostBallInput {
    double targetX = 0, targetY = 0;  // the object ball's centre
    double pocketX = 0, pocketY = 0;  // the pocket's centre
    double radius = 0;                // the ball radius
};

struct GhostBallPoint {
    bool valid = false;  // false when ball and pocket coincide: there is no direction
    int16_t x = 0, y = 0;  // rounded to the nearest pixel, a half to even; saturated to 16 bits
};

GhostBallPoint ghostBallPoint(const GhostBallInput& in);

// Euclidean distance between two points.
double distance(double ax, double ay, double bx, double by);
// The same in single precision, as the aim tick measures the cursor against
// the ball and the aim points: its comparisons with float radii are made in float.
float distanceF(float ax, float ay, float bx, float by);

}  // namespace velmora
