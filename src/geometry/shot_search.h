// Shots beyond the straight pot, found on the whole table: kicks off one, two
// or three cushions (out of a snooker), combinations (the object ball into a
// second ball, that one into a pocket), the table's easiest pots by a
// difficulty score, and the pockets the cue ball may run into after the hit.
// Pure arithmetic on window-relative pixels in double precision, input and
// output records, no state.
//
// Pocket mouths. A ball drops when its centre comes within MouthRadii ball
// radii of a pocket's centre (the pockets' centres lie at the corners and the
// middles of the cloth, just outside the rails). A leg of the cue ball runs
// into a mouth when it comes within that distance of the pocket's centre and
// nearer to it than where the leg set out; so a leg that starts beside a
// pocket and leaves it is no fall, and a leg that ends in a mouth is one.
#pragma once
#include <array>
#include <cstddef>

#include "geometry/table_shots.h"

namespace velmora {

constexpr double MouthRadii = 3.0;
constexpr size_t PocketCount = 6;

struct Mouths {
    std::array<Spot, PocketCount> at{};  // pocket centres, slots 1..6 as 0..5
    double radius = 0;                   // MouthRadii · R
};
Mouths mouthsOf(const std::array<Spot, PocketCount>& pockets, double ballRadius);

// The first mouth, in slot order, that the leg a-b runs into; -1 for none.
int legMouth(Spot a, Spot b, const Mouths& mouths);

// --- Kicks ---------------------------------------------------------------
//
// A kick sends the cue ball off one, two or three cushions (the rails, one
// radius inside the noses) either to a ghost-ball point (`pot`: the cue ball
// arrives there and pots the object ball) or merely onto the target ball (a
// contact anywhere on the last leg). The path is found by unfolding: the aim's
// mirror image in the last cushion, that image's image in the one before, and
// so on; the straight line from the cue ball to the last image, folded back
// at each rail, is the path. It counts only if, traced ball by ball from the
// cue ball with mirror reflections, it meets the cushions in that order, each
// leg is two radii wide and clear of every other ball (and of the target
// before the last leg), no leg runs into a pocket mouth, and for a pot the
// last leg arrives with a cut below CutLimitDegrees.
//
// The window of a kick is how far the cue's starting direction may turn, to
// either side, with the path still counting and still reaching the aim (the
// last leg passing within PotToleranceRadii·R of the ghost-ball point, or
// touching the target for a contact). It is measured by re-tracing: without
// balls in the way a turn of δ moves the last leg by L·sin δ off the aim (L
// the unfolded length, mirrors keep lengths), so no turn beyond asin(tol / L)
// can count; that bound is walked from the path's own direction in
// WindowSteps equal steps, and the first failing step is closed in on by
// WindowBisections halvings. The window is the sum of both sides, in degrees.
constexpr double PotToleranceRadii = 0.5;
constexpr int WindowSteps = 4;
constexpr int WindowBisections = 6;
constexpr int MaxKickCushions = 3;

struct KickInput {
    Spot cue;
    Spot target;
    bool pot = true;       // true: to the ghost-ball point `aim`; false: any contact with the target
    Spot aim;              // the ghost-ball point (pot)
    Spot potDirection;     // unit, object ball to pocket (pot)
    double radius = 0;
    Rails rails;
    Mouths mouths;
    // Every ball on the table but the cue ball and the target.
    std::array<Spot, MaxTableBalls> others{};
    size_t otherCount = 0;
};

struct Kick {
    bool valid = false;
    int cushions = 0;
    std::array<Cushion, MaxKickCushions> order{};
    std::array<Spot, MaxKickCushions> at{};  // where the cue ball's centre meets each cushion
    Spot end;                                // the ghost-ball point, or where the cue ball meets the target
    double startDegrees = 0;                 // the cue's direction, atan2(y, x)
    double windowDegrees = 0;
};

// The path off the given cushions, in that order, with its window; invalid
// when it does not count.
Kick kickPath(const KickInput& in, const Cushion* order, int count);

// The two best kicks off one to three cushions: the widest window first; two
// windows equal to a hundredth of a degree, the fewer cushions first.
struct KickChoice {
    std::array<Kick, 2> best{};
    int count = 0;
};
KickChoice bestKicks(const KickInput& in);

// --- Difficulty ----------------------------------------------------------
//
// How hard a pot is, as one over the largest error of the cue's direction,
// in radians, that still pots the ball (lower is easier):
//
//   score = d_c / (2R · cos θ · α),   α = atan(M · cos φ / d_o)
//
// d_c: the cue ball to the ghost-ball point; d_o: the object ball to the
// pocket; θ: the cut angle; M: the mouth's radius (MouthRadii · R); φ: the
// angle between the object ball's path and the way the pocket faces (a corner
// pocket faces along the 45° diagonal into the table, a middle pocket straight
// across it), so a pocket seen from the side is narrower. α is the half-angle
// the mouth leaves the object ball; a turn ε of the cue moves the ghost point
// by d_c·ε across the cue's line, which turns the object ball by
// d_c·ε / (2R·cos θ). A pocket approached from behind its facing (cos φ ≤ 0)
// cannot be made: the score is infinite.
struct DifficultyInput {
    Spot cue, ghost, object, pocket;
    Spot facing;  // unit, the way the pocket opens into the table
    double radius = 0;
};
double potDifficulty(const DifficultyInput& in);

// The way pocket `pocket` opens towards the cloth's centre: along a diagonal
// for a corner pocket, straight across for a middle one.
Spot pocketFacing(Spot pocket, Spot clothCentre, bool corner);

// --- The table's easiest pots --------------------------------------------

struct TableShotsInput {
    Spot cue;
    double radius = 0;
    Rails rails;
    std::array<Spot, PocketCount> pockets{};
    std::array<Spot, PocketCount> facings{};
    // Every ball but the cue ball.
    std::array<Spot, MaxTableBalls> balls{};
    size_t ballCount = 0;
};

struct TableShot {
    size_t ball = 0;  // index into `balls`
    int pocket = 0;   // 0..5
    Spot ghost;
    double cutDegrees = 0;
    double score = 0;
};

// The three easiest makeable pots (checkPot), one per ball: each ball's
// easiest pocket, then the balls by that score, easiest first.
struct TableShots {
    std::array<TableShot, 3> at{};
    int count = 0;
};
TableShots easiestPots(const TableShotsInput& in);

// --- Combinations --------------------------------------------------------
//
// The target T into a second ball B, B into a pocket: B's ghost-ball point GB
// for the pocket, then T's ghost-ball point GT for sending T to GB. Both cuts
// (the cue ball's at T, T's at B) below ComboCutLimitDegrees; GT and GB on the
// cloth; the paths cue ball to GT (clear of every ball but T), T to GB (clear
// of every ball but B, the cue ball where it lies) and B to the pocket (clear
// of every ball but T, which has left) two radii wide; neither the cue ball's
// nor T's path runs into a mouth. The easiest is the one with the smallest
// (d_cue→GT / cos θ_T) · (d_T→GB / cos θ_B) · d_B→pocket.
constexpr double ComboCutLimitDegrees = 60.0;

struct ComboInput {
    Spot cue, target;
    double radius = 0;
    Rails rails;
    Mouths mouths;
    std::array<Spot, PocketCount> pockets{};
    std::array<Spot, MaxTableBalls> others{};  // every ball but the cue ball and the target
    size_t otherCount = 0;
};

struct Combination {
    bool valid = false;
    size_t ball = 0;  // B, an index into `others`
    int pocket = 0;   // 0..5
    Spot targetGhost, ballGhost;
    double cutTarget = 0, cutBall = 0;
    double score = 0;
};
Combination bestCombination(const ComboInput& in);

// --- Scratches -----------------------------------------------------------

// The pocket (0..5) whose mouth a cue ball leaving `from` along unit `dir`
// runs into before it meets a cushion: the nearest along the way; -1 for none.
int scratchPocket(Spot from, Spot dir, const Rails& rails, const Mouths& mouths);

}  // namespace velmora
