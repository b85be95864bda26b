// An aim as a value: from a snapshot of the table (model/aim_input.h) to the
// pocket chosen, every aim point, where the cursor goes and the guide marks,
// with no desktop, no settings panel and no shared state. The aim's handlers
// (shot_solver.h) take the snapshot, plan, then put the cursor where it says
// and draw its marks (platform.h's Mark); the worked cases are tables over
// these functions.
//
// Every pot is judged once per plan, against the balls of the last scan.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "geometry/table_shots.h"
#include "model/aim_input.h"
#include "platform/platform.h"

namespace velmora {

// The rails of the shot's pocket grid, for its ball radius.
Rails railsOf(const ShotInput& in);

// The pot towards pocket `slot` (0..6) of the shot's ball, judged against the
// balls of the last scan; invalid (not makeable) without a scan.
PotCheck potCheckOf(const ShotInput& in, int slot);

// The aim point of one pocket: two radii beyond the ball from the pocket;
// false when ball and pocket coincide (the slot keeps its point).
bool aimPointOf(const ShotInput& in, int slot, int16_t& x, int16_t& y);

// Where the cursor goes for an aim point: the game window's corner plus the
// aim point plus the fine-tune offset, in screen pixels, saturated to 16 bits.
Point screenPointOf(int16_t windowLeft, int16_t windowTop, int16_t x, int16_t y, int16_t nudgeX, int16_t nudgeY);

// A new aim at the shot's ball.
//
// With the whole table known, the shots found on it take the place of the pot
// (each only while its choice is on; with none on, the aim is the pot):
// - a kick, when the cue ball's straight path to the chosen pocket's ghost-ball
//   point is blocked (解球), or whether or not it is (总是解球): the best two paths off one to three cushions to that
//   point (or, when there is none and the cue ball cannot reach the target in
//   a straight line either, onto the target), the best in its own colour with
//   its cushion points ringed; the cursor on the best one's first cushion point;
// - a combination, when no pocket can be made directly: the easiest one drawn,
//   the cursor on the target's ghost-ball point for it;
// - the table's easiest pots, when the ball aimed at is the cue ball: the three
//   easiest, numbered by one, two and three rings around the object ball, with
//   their object-ball and cue-ball lines, instead of the aim's marks; the cursor
//   stays where it is.
// And beside a pot, the pockets its tangent or rolling line runs into (scratch).
struct AimPlan {
    int16_t slot = 0;
    std::array<int16_t, 7> aimPointX{}, aimPointY{};
    bool placeCursor = false;
    Point cursor;  // screen
    AimShot shot = AimShot::Pot;
    // Window-relative: where the aim tick holds a found shot while the cursor
    // stays within three radii (the cursor's point, or the cue ball for the
    // easiest pots).
    int16_t holdX = 0, holdY = 0;
    // Drawn after the overlay is cleared, then shown; none with the guides off.
    std::vector<Mark> marks;
    bool show = false;
};
AimPlan planAim(const ShotInput& in);

// The aim tick's follow step with the cursor at window-relative (cx, cy) near
// the ball: the current pocket's aim point again, the pocket whose aim point
// is nearest the cursor, the marks, and how often the cursor is put on the
// chosen aim point (once by the step, once more when the cursor lies within a
// radius of that point).
struct FollowPlan {
    int16_t slot = 0;
    std::array<int16_t, 7> aimPointX{}, aimPointY{};
    std::vector<Mark> marks;  // drawn after the tick has cleared the overlay
    int cursorPlacements = 0;
    Point cursor;  // screen
};
FollowPlan planFollow(const ShotInput& in, int cx, int cy);

// Bank lines between two balls T and Q. In the pocket lines (`atRails` false):
// the lines from each ball to the other's mirror image in each cushion line
// through the pocket centres, in yellow. At the rails: the paths off one
// cushion (yellow) and two (violet) that the ball runs. Both end with the
// direct line Q to T in magenta.
std::vector<Mark> bankMarks(const ShotInput& in, Spot t, Spot q, bool atRails);

}  // namespace velmora
