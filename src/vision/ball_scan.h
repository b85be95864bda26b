// Finds every ball on the cloth from the comparison of a capture with the
// empty table: a grid of probes over the cloth, fine enough that every ball
// holds a probe well inside it, and from each probe that differs and lies in
// no ball found yet the chord method of the ball locator (the midpoints of a
// horizontal chord through the probe and of a vertical chord through that
// midpoint). A centre counts only when the chords measured from it are those
// of one ball of the given radius; when they are not (another ball touches it,
// the cue stick or a line lies beside it), the ball's outline is found from
// rays around the probe (vision/ball_outline.h) and the chords are measured
// again on its own pixels, so every ball of a cluster is found, and the cue
// stick or a line alone is passed over. No yields, no state: one scan of a
// whole table costs tens of microseconds (bench/core_bench.cpp).
#pragma once
#include <cstdint>

#include "model/state.h"
#include "platform/box.h"
#include "platform/image.h"

namespace velmora {

struct BallScanInput {
    Box cloth;                   // window-relative; probes stay inside
    float radius = 0;            // the kind's ball radius
    uint32_t cueColour = 0;      // 0x00BBGGRR
    int cueTolerance = 0;        // per channel, either way
};

// The probe grid's step for a ball radius: every disc of that radius holds a
// grid point within half a radius of its centre.
int ballScanStep(float radius);

// Fills `out` (count, centres, cueShare; `cue` stays -1 and `scanned` false:
// telling the cue ball apart is cueBallOf's, given the aimed ball).
// Balls beyond TableBalls::Max are left out.
void scanBalls(const Image& capture, const Image& reference, const BallScanInput& in, TableBalls& out);

// The cue ball among the balls a scan found: the whitest one (the largest
// cueShare, at least CueShareNeeded) whose centre lies a radius or more from
// the aimed ball's (ax, ay); -1 when none is.
int cueBallOf(const TableBalls& balls, int ax, int ay, float radius);

}  // namespace velmora
