// Fitting a resting ball's rim, and the pixels its drawing changed.
//
// The edge to a fraction of a pixel. A ball's outermost pixels are drawn over
// the cloth, each covering it by the share of the pixel the ball covers: a
// pixel whose centre lies at distance d from the ball's centre takes
// min(1, E - d) of the ball's colour, E being where the rim fades to nothing.
// From the cloth just outside the ball (the smooth cloth, with what the
// ball's surroundings add to it) and the ball's own colour just inside, each
// rim pixel tells its cover, and so its distance from the edge; the circle
// that fits those distances gives centre and E to a few hundredths of a
// pixel.
//
// The place of the ball: the pixels its drawing changed, and no others. Every
// pixel wholly inside the fitted rim; of the rim pixels, those whose cover,
// times how far the ball's colour lies from the cloth there, changes a
// channel by half a level, and, where the cover is too faint for the fit to
// tell, those whose colour stands out from the cloth towards the ball's. The
// cloth beyond is left as learned, exact, so that the edge of the ball is
// where the locator finds it on the true table. A ball whose rim does not
// fit keeps the rough circle, its rim pixels told by how far they stand out
// from the nearest cloth.
#pragma once
#include <cstddef>
#include <vector>

#include "vision/learner/resting_balls.h"

namespace velmora::learner {

struct Rim {
    double x = 0, y = 0, edge = 0;
    double ox = 0, oy = 0;    // where the cloth's quadratic is centred
    double cloth[3][6] = {};  // per channel, a quadratic in (u - x, v - y) / R added to the smooth cloth
    double spread[3] = {};    // per channel, how far the cloth around lies from that (root mean square)
    double weight = 0;        // what the fit rests on: the samples' summed weight
    double scatter = 1;       // how far the used samples lie from the fitted rim (root mean square)
    bool valid = false;
};

// The rims of the balls found, each a circle through its edge.
class RimFit {
public:
    RimFit(const ClothView& view, const std::vector<Circle>& found, double ballRadius);

    // Every ball's rim. Every ball of a layout is drawn at the same size, so
    // its rim fades out at the same E: taken from all of them at once, each
    // ball's centre is then fitted alone.
    std::vector<Rim> fitAll() const;
    // Whether a pixel is ball i's: by its rim when it fitted, else by the
    // rough circle.
    bool ballPixel(size_t i, const Rim& rim, int u, int v) const;

private:
    struct Sample {
        double x, y, cover, weight;
    };

    bool refine(size_t self, Rim& m, double fixedEdge) const;
    bool fitClothAround(size_t self, double rr, Rim& m) const;
    std::vector<Sample> rimSamples(size_t self, double rr, const Rim& m) const;
    bool rimPixel(size_t self, const Rim& m, int u, int v) const;
    bool roughBallPixel(double cx, double cy, double edge, int u, int v) const;

    void clothNear(const Rim& m, int u, int v, double out[3]) const;
    bool ballColourNear(const Rim& m, int u, int v, double d, double out[3], double inset = 1.35) const;
    bool insideOther(size_t self, int u, int v, double margin) const;
    bool insideSomeBall(int u, int v) const;
    bool overCloth(size_t self, double cx, double cy, double edge, int u, int v, double d) const;

    const ClothView& view_;
    const std::vector<Circle>& found_;
    double r_;
    int grain_;  // how far apart two cloth pixels may lie: twice the grain
};

}  // namespace velmora::learner
