// The ball locator's core: given a capture of a box of the game window and the
// picture of the empty table, finds the centre of the ball at a start point
// from two chords of the region that differs from the empty table ("foreign"),
// then measures the ball's radius along the centre row.
//
// Everything is window-relative (origin at the game window's outer top-left
// corner). The core reads nothing but the box it is given and the reference
// picture: a position outside the box reads as off-picture, so a locate can
// never look beyond what was captured for it. A box that covers locateReach()
// of the start point (clipped to the window) gives the same result as a
// capture of the whole window.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>

#include "model/kinds.h"
#include "platform/box.h"
#include "platform/image.h"
#include "platform/platform.h"

namespace velmora {

// At the game's own size the outward search probes distance 50 last, and a
// working radius above 50 fails the measurement; both grow with the display
// scale (model/kinds.h). The inward search probes distance 1 last.
constexpr int LocateOutwardCeiling = 50;
constexpr int LocateInwardFloor = 1;
constexpr float LocateRadiusCeiling = 50.0f;

// Every position a locate from `start` can probe: the horizontal scans reach
// the outward ceiling c either side of it and the vertical ones c above and
// below; the vertical scans and the radius row run through the chord's
// midpoint, at most (c - 1) / 2 from the start (edge distances lie in 2..c),
// and the radius is measured to its right out to the radius ceiling (the
// nearest pixel of its last step). 50 and 50.0 at the game's own size.
inline Box locateReach(Point start, int outwardCeiling = LocateOutwardCeiling,
                            float radiusCeiling = LocateRadiusCeiling) {
    const int shift = (outwardCeiling - 1) / 2;
    const int radiusReach = static_cast<int>(std::ceil(radiusCeiling));
    const int right = shift + (outwardCeiling > radiusReach ? outwardCeiling : radiusReach);
    return Box{start.x - outwardCeiling, start.y - outwardCeiling, start.x + right + 1,
                    start.y + outwardCeiling + 1};
}

// How a locate ended.
enum class LocateOutcome : uint8_t {
    OnTable,      // the start pixel matches the empty table
    NoEdge,       // an edge scan found no edge
    RadiusLimit,  // the radius measurement passed its ceiling (50 at the game's own size) or reached 0
    OutOfBand,    // the measured radius failed the size check
    Found,
    NotRound,     // the start lies on a mark alone (a line, a ring, the cue stick), or, in the automatic
                  // mode, the chords' centre is no ball's; no ball's outline is around the start
};

struct LocateInput {
    const Image* box = nullptr;  // the capture of the box
    Point boxOrigin;             // where the box's pixel (0, 0) lies in the window
    const Image* reference = nullptr;  // the empty table, from the window's origin
    Point start;                       // the pointed position
    float kindRadius = 0.0f;           // the layout's ball radius; scans start at its whole part
    RadiusBand band{1.0f, 0.0f};       // accepted measured radius, both bounds inclusive
    int outwardCeiling = LocateOutwardCeiling;  // the edge scans' last distance
    float radiusCeiling = LocateRadiusCeiling;  // the largest working radius
    // Whether the size check applies, asked once, when the radius is measured.
    std::function<bool()> bandApplies;
    // Called between probes that continue a search; may run anything.
    std::function<void()> yield;
    // The working radius of the measurement, written at every step so that a
    // reader during a yield sees the value in progress; may be null.
    float* workingRadius = nullptr;
    // Whether a chord result that is not surely one lone ball gets a second
    // look from the ball's outline (vision/ball_outline.h). Off: the chords alone.
    bool secondLook = true;
};

struct LocateResult {
    LocateOutcome outcome = LocateOutcome::OnTable;
    bool found = false;
    Point centre;        // meaningful from RadiusLimit on
    float radius = 0.0f;  // the working radius at the end; the kind's radius when found
};

// A locate runs the chord rules first. When their result is refused (no edge,
// the radius limit, the size check) or not surely that of one lone ball (the
// chords from its centre, and a ring just outside its rim, tell), it takes a
// second look: the ball's outline from rays around the start, and the chord
// rules again on the ball's own pixels only (within the rim the ball alone
// shows, told in each direction from the rows and columns that cross it
// clean), so that a ball touched by a line, a ring, the cue stick or another
// ball gives the centre it gives alone (but where a mark covers the rim on
// every side of a chord's end: then it may give one beside it). When the
// rays from a start a pixel or two inside the rim, half of them running into
// what touches it there, show no outline, the outline is sought from the
// middle of their ends, deeper in the ball.
// Without a ball's outline around the start (one the chords within it centre
// on) the chords' result stands,
// except where the start lies on one of the game's marks alone (the aiming
// line, the ghost-ball ring, the cue stick: thin, or narrow and long;
// vision/ball_outline.h's markAt), in every trigger mode, or, in the automatic
// mode (the size check applies), when the chords from the found centre are not
// a ball's at all: then NotRound, with the measured radius. The second look does not yield; its rays reach locateLookReach() from the start, well within
// locateReach().
LocateResult locateInBox(const LocateInput& in);

// How far the second look's rays reach from the start: across the ball and a
// little beyond.
int locateLookReach(float kindRadius, RadiusBand band);

// The picture read at a fractional x: the pixel whose centre is nearest.
int32_t pixelAtFractional(const Image& image, float x, int y);
// One step of the working radius: taken in double, stored as float.
float stepRadius(float r, double step);

}  // namespace velmora
