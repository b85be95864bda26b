// Finding resting balls in the learned picture.
//
// A ball that never moves shows in every capture, so counting alone learns it
// as table. But an empty table has no ball-sized disc standing out from its
// cloth inside the playing area, so such a disc in the learned picture is a
// ball that has not moved yet.
//
// A pixel differs when its learned colour lies further than the tolerance from
// the smooth cloth in some channel. A centre is taken for a ball when
//  - filled: at least 90% of a square of half side 0.6 R around it differs
//    (cheap, from a summed area; its corners lie at 0.85 R, inside a ball);
//  - solid and ball-sized: on each of 32 rays from it the pixels differ out to
//    0.6 R at least, and on at least 6 of them (a third of the open side of a
//    ball in a triangle rack) the differing run ends in cloth between R - 1.5
//    and R + 1.5. A ray may run on past R + 1.5 into a touching ball or a
//    cushion, but not on most rays: a badge or a logo larger than a ball,
//    a cushion band or a pocket mouth is not a ball;
//  - not a pocket mouth, which is dark, round and ball-sized itself: within
//    1.5 R of a pocket centre never, within 3 R only with cloth between the
//    disc and the pocket.
// Of the centres that pass, the one with the most cloth-ended rays stands for
// its ball (others within R are the same ball). Its centre is then refined to
// the circle that best fits the ray ends in cloth, and then its rim to a few
// hundredths of a pixel (ball_rim.h), which decides the pixels that are the
// ball's: the place whose cloth the learned picture models.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vision/learner/capture_counts.h"
#include "vision/learner/cloth_surface.h"

namespace velmora::learner {

constexpr double Pi = 3.14159265358979323846;

struct Circle {
    double x, y, radius;
};

// The learned picture of the playing area as the search reads it: each
// settled pixel either cloth or differing from it.
class ClothView {
public:
    ClothView(const CaptureCounts& counts, const Box& area, const ClothFit& cloth);

    const Box& area() const { return area_; }
    const Surface& surface() const { return cloth_.surface; }
    int tolerance() const { return cloth_.tolerance; }
    // Inside the area, settled, and further than the tolerance from the cloth.
    bool foreignAt(int x, int y) const { return area_.contains(x, y) && classAt(x, y) == Foreign; }
    // Inside the area, settled, and cloth.
    bool clothAt(int x, int y) const { return area_.contains(x, y) && classAt(x, y) == Cloth; }
    // A pixel of the area: settled at all.
    bool settledAt(int x, int y) const { return classAt(x, y) != Unsettled; }
    // The learned colour of a pixel of the picture.
    uint32_t leadAt(int x, int y) const { return counts_.lead(static_cast<size_t>(y) * counts_.width() + x); }

private:
    enum : uint8_t { Unsettled = 0, Cloth = 1, Foreign = 2 };
    uint8_t classAt(int x, int y) const { return class_[static_cast<size_t>(y - area_.top) * area_.width() + (x - area_.left)]; }

    const CaptureCounts& counts_;
    const Box& area_;
    const ClothFit& cloth_;
    std::vector<uint8_t> class_;  // per pixel of the area
};

struct RestingBallsFound {
    // Where each ball is: its fitted rim, else the circle through its edge.
    std::vector<Circle> places;
    // The pixels (y * width + x) of the area the balls' drawing changed, ascending.
    std::vector<size_t> pixels;
};

// The resting balls of the learned picture; none when the cloth is not fitted.
// The pockets are the kind's, slots 1 to 6 of the arrays.
RestingBallsFound findRestingBalls(const CaptureCounts& counts, const Box& a, const ClothFit& cloth,
                                   double ballRadius, const int16_t pocketX[7], const int16_t pocketY[7]);

}  // namespace velmora::learner
