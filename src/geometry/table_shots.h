// Whole-table shot geometry: whether a pot can be made (paths clear of the
// other balls, the cut angle), where the cue ball goes after the hit (the
// tangent line of a stun shot and the rolling ball's line), and bank paths
// off one or two cushions. Pure arithmetic on window-relative pixels in
// double precision, input and output records, no state.
//
// The cushions are taken where a ball's centre meets them: one ball radius
// inside the cushions' noses (`Rails`).
#pragma once
#include <array>
#include <cmath>
#include <cstddef>

#include "model/aim_input.h"

namespace velmora {

struct Spot {
    double x = 0, y = 0;
};

// Spots as vectors, for the shot geometry's own arithmetic.
namespace spot {
inline Spot operator-(Spot a, Spot b) { return {a.x - b.x, a.y - b.y}; }
inline Spot operator+(Spot a, Spot b) { return {a.x + b.x, a.y + b.y}; }
inline Spot operator*(double k, Spot a) { return {k * a.x, k * a.y}; }
inline double dot(Spot a, Spot b) { return a.x * b.x + a.y * b.y; }
inline double length(Spot a) { return std::sqrt(dot(a, a)); }
}  // namespace spot

// The lines a rolling ball's centre reaches at each cushion.
struct Rails {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(Spot p, double slack = 0.0) const {
        return p.x >= left - slack && p.x <= right + slack && p.y >= top - slack && p.y <= bottom + slack;
    }
};

// Rails from the cushions' noses (the lines between the last cushion pixel and
// the first cloth pixel) and the ball radius.
Rails railsInside(double noseLeft, double noseTop, double noseRight, double noseBottom, double radius);

// Distance from p to the segment a-b (to a when the segment is a point).
double segmentDistance(Spot p, Spot a, Spot b);

// Whether a ball rolling from `from` to `to` touches a ball lying at `ball`:
// its path is two radii wide, so any centre nearer than 2R to the segment
// is in the way.
bool pathTouches(Spot from, Spot to, Spot ball, double radius);

// Cut angle limit of a makeable pot, in degrees: a thinner cut cannot be made.
constexpr double CutLimitDegrees = 80.0;

constexpr size_t MaxTableBalls = TableBalls::Max;  // as many as a scan finds

// One pocket as seen from the object ball, with or without a known cue ball.
struct PotInput {
    Spot object;   // the object ball's centre
    Spot pocket;   // the pocket's centre
    bool cueKnown = false;
    Spot cue;      // the cue ball's centre, when known
    double radius = 0;
    Rails rails;
    // Every other ball on the table (neither the object ball nor the cue ball).
    std::array<Spot, MaxTableBalls> others{};
    size_t otherCount = 0;
};

struct PotCheck {
    bool valid = false;          // false when ball and pocket coincide: no direction
    Spot ghost;                  // where the cue ball's centre must be at contact
    bool ghostOnTable = false;   // within the rails, so the cue ball can get there
    bool objectPathClear = false;  // object ball to pocket, the cue ball counts as an obstacle
    bool cuePathClear = true;    // cue ball to ghost point (true when the cue ball is unknown)
    double cutDegrees = 0;       // angle between the cue ball's line and the object ball's; 0 when unknown
    bool makeable = false;       // all of the above, and the cut below the limit
};

PotCheck checkPot(const PotInput& in);

// Where the cue ball goes after it meets the object ball at the ghost point.
struct CueAfterHit {
    bool valid = false;    // false for a cue ball on the ghost point, or a ghost point on the ball
    double cutDegrees = 0;
    // A stun (sliding) cue ball leaves along the tangent line, square to the
    // line of centres; none for a full-ball hit (cut 0), where it stops.
    bool tangentValid = false;
    Spot tangent;          // unit direction
    // A rolling cue ball keeps its forward spin: once the cloth has taken up
    // the slide it runs along sin(cut)·tangent + (2/7)·cos(cut)·line of centres,
    // about 30° off its original line for the common cuts (a quarter to three
    // quarters ball).
    Spot rolling;          // unit direction
};

CueAfterHit cueAfterHit(Spot cue, Spot ghost, Spot object);

// Where a ray from `from` (inside the rails) along unit direction `dir` meets
// the rails.
Spot rayToRails(Spot from, Spot dir, const Rails& rails);

enum class Cushion { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// The mirror image of p in a cushion's rail.
Spot mirror(Spot p, Cushion c, const Rails& rails);

// A bank path from `from` to `to` off one or two cushions, in that order: the
// points where the ball meets each cushion. Invalid when a point falls off its
// rail's stretch between the other two rails, when the two cushions are the
// same, or when the path does not cross the cushion line going towards it.
struct BankPath {
    bool valid = false;
    int hits = 0;
    std::array<Spot, 2> at{};
};

BankPath bankPath(Spot from, Spot to, const Cushion* cushions, int count, const Rails& rails);

}  // namespace velmora
