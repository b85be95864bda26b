// The learner's fits on their own: the least-squares kit on systems, circles
// and surfaces with known answers, and the cloth surface given back from its
// settled samples with balls and lines on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vision/learner/cloth_surface.h"
#include "vision/learner/least_squares.h"

namespace velmora::learner {
namespace {

struct LinearCase {
    const char* name;
    int n;
    std::vector<double> a, b;
    bool solvable;
    std::vector<double> x;
};

TEST(LearnerLeastSquares, SolvesLinearSystemsAndRefusesSingularOnes) {
    const LinearCase cases[] = {
        {"NeedsPivot", 2, {0, 1, 1, 0}, {2, 3}, true, {3, 2}},
        {"ThreeUnknowns", 3, {2, 1, -1, -3, -1, 2, -2, 1, 2}, {8, -11, -3}, true, {2, 3, -1}},
        {"Singular", 2, {1, 2, 2, 4}, {1, 2}, false, {}},
        {"ZeroColumn", 3, {1, 0, 2, 3, 0, 1, 4, 0, 5}, {1, 1, 1}, false, {}},
    };
    for (const LinearCase& c : cases) {
        std::vector<double> x(static_cast<size_t>(c.n), 0.0);
        ASSERT_EQ(solveLinear(c.a, c.b, c.n, x.data()), c.solvable) << c.name;
        for (int i = 0; c.solvable && i < c.n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.name << " x" << i;
    }
}

// Quadratic terms of a point, as the rim's cloth uses them.
void quadraticTerms(double x, double y, double t[6]) {
    t[0] = 1;
    t[1] = x;
    t[2] = y;
    t[3] = x * x;
    t[4] = x * y;
    t[5] = y * y;
}

TEST(LearnerLeastSquares, ChannelNormalsGiveBackEachChannelsQuadratic) {
    const double truth[3][6] = {{10, 2, -3, 0.5, 0.25, -1}, {-4, 0, 1, 2, -0.5, 0.75}, {100, -7, 0, 0, 3, 0}};
    // Built an observation at a time, and from the upper triangle alone.
    ChannelNormals whole(6), upper(6);
    for (int j = -4; j <= 4; ++j) {
        for (int i = -5; i <= 5; ++i) {
            double t[6];
            quadraticTerms(i * 0.3, j * 0.25, t);
            double values[3];
            for (int c = 0; c < 3; ++c) {
                values[c] = 0;
                for (int k = 0; k < 6; ++k) values[c] += truth[c][k] * t[k];
            }
            whole.add(t, values);
            for (int p = 0; p < 6; ++p) {
                for (int q = p; q < 6; ++q) upper.product(p, q) += t[p] * t[q];
                for (int c = 0; c < 3; ++c) upper.target(c, p) += t[p] * values[c];
            }
        }
    }
    upper.mirrorUpper();
    for (ChannelNormals* eq : {&whole, &upper}) {
        for (int c = 0; c < 3; ++c) {
            double coeff[6] = {};
            ASSERT_TRUE(eq->solve(c, coeff));
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(coeff[k], truth[c][k], 1e-9) << "channel " << c << " term " << k;
        }
    }
    // Every observation at one point: the terms cannot be told apart.
    ChannelNormals flat(3);
    const double t[3] = {1, 2, 3}, values[3] = {1, 1, 1};
    for (int i = 0; i < 10; ++i) flat.add(t, values);
    double coeff[3];
    EXPECT_FALSE(flat.solve(0, coeff));
}

// Gauss-Newton from a start point off the circle; per point the caller's
// offset is subtracted from its distance, as the rim fit's covers are.
bool stepCircle(const std::vector<double>& px, const std::vector<double>& py, const std::vector<double>& offset,
                int unknowns, int rounds, double& cx, double& cy, double& radius) {
    for (int round = 0; round < rounds; ++round) {
        CircleStep step;
        for (size_t i = 0; i < px.size(); ++i) {
            CirclePoint p;
            if (!circlePoint(cx, cy, px[i], py[i], p)) return false;
            step.add(p, p.dist + offset[i] - radius, 1.0);
        }
        double delta[3];
        if (!step.solve(unknowns, delta)) return false;
        cx += delta[0];
        cy += delta[1];
        radius += delta[2];
    }
    return true;
}

TEST(LearnerLeastSquares, CircleStepsFindAKnownCircle) {
    const double tx = 40.5, ty = 30.25, tr = 7.75;
    std::vector<double> px, py, none, covers;
    for (int k = 0; k < 24; ++k) {
        // Points a varying cover inside the rim: distance tr - cover.
        const double a = 2 * 3.14159265358979323846 * k / 24, cover = 0.1 + 0.8 * (k % 5) / 4.0;
        px.push_back(tx + (tr - cover) * std::cos(a));
        py.push_back(ty + (tr - cover) * std::sin(a));
        none.push_back(0.0);
        covers.push_back(cover);
    }
    // Centre and radius: the covers bring the points out to the rim.
    double cx = 39, cy = 31.5, r = 7;
    ASSERT_TRUE(stepCircle(px, py, covers, 3, 8, cx, cy, r));
    EXPECT_NEAR(cx, tx, 1e-9);
    EXPECT_NEAR(cy, ty, 1e-9);
    EXPECT_NEAR(r, tr, 1e-9);
    // The centre alone, the radius held: the step leaves the radius as it is.
    cx = 42, cy = 29, r = tr;
    ASSERT_TRUE(stepCircle(px, py, covers, 2, 8, cx, cy, r));
    EXPECT_NEAR(cx, tx, 1e-9);
    EXPECT_NEAR(cy, ty, 1e-9);
    EXPECT_EQ(r, tr);
    // Without the covers the points lie on circles of their own: the fit is
    // the best circle through them, no longer the rim.
    cx = 39, cy = 31.5, r = 7;
    ASSERT_TRUE(stepCircle(px, py, none, 3, 8, cx, cy, r));
    EXPECT_GT(std::fabs(r - tr), 0.3);
    // A point on the centre gives no direction.
    CirclePoint p;
    EXPECT_FALSE(circlePoint(5.0, 6.0, 5.0, 6.0, p));
    EXPECT_TRUE(circlePoint(5.0, 6.0, 8.0, 10.0, p));
    EXPECT_EQ(p.dist, 5.0);
}

// --- the cloth surface --------------------------------------------------------------

// Smooth lighting of degree 4 at most, in the area's pixels.
uint32_t lighting(int x, int y) {
    const double u = (x - 70) / 60.0, v = (y - 60) / 40.0;
    const double r = 60 + 40 * u + 12 * v - 8 * u * u;
    const double g = 130 + 20 * u * v - 10 * v * v + 5 * u * u * u * v;
    const double b = 45 + 6 * u * u * u + 9 * v * v * v * v;
    auto byte = [](double c) { return static_cast<uint32_t>(std::lround(c)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// The cloth's samples as the learner gathers them: every Step-th row and
// column, `colour` deciding what each one learned (0: not settled).
template <typename F>
ClothSamples samplesOf(const Box& a, F colour) {
    ClothSamples s;
    for (int y = a.top; y < a.bottom; y += ClothSamples::Step) {
        s.rows.emplace_back(y, s.samples.size());
        for (int x = a.left; x < a.right; x += ClothSamples::Step) {
            const uint32_t c = colour(x, y);
            if (c != 0) s.samples.push_back(ClothSamples::Sample{x, c});
        }
    }
    s.rows.emplace_back(a.bottom, s.samples.size());
    return s;
}

int largestMiss(const Box& a, const Surface& s) {
    int worst = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) worst = std::max(worst, channelDistance(s.at(x, y), lighting(x, y)));
    return worst;
}

TEST(LearnerClothSurface, GivesBackTheLightingUnderBallsAndLines) {
    const Box a{10, 20, 131, 101};
    {
        const ClothFit fit = fitCloth(a, samplesOf(a, lighting));
        ASSERT_TRUE(fit.surface.valid);
        EXPECT_LE(largestMiss(a, fit.surface), 1);
        EXPECT_EQ(fit.tolerance, 6);  // no grain: the least tolerance
        // Along a row the surface is the same as at each pixel.
        const Surface::Row row = fit.surface.row(57);
        for (int x = a.left; x < a.right; ++x) EXPECT_EQ(row.at(x), fit.surface.at(x, 57)) << x;
    }
    {
        // Two white balls, a black line and an unsettled patch: the cloth under them is still the lighting.
        auto busy = [](int x, int y) -> uint32_t {
            if (std::hypot(x - 50, y - 50) <= 12 || std::hypot(x - 100, y - 80) <= 12) return 0xFFFFFFu;
            if (y == 70 || y == 71) return 0x000001u;
            if (x > 110 && y < 40) return 0;
            return lighting(x, y);
        };
        const ClothFit fit = fitCloth(a, samplesOf(a, busy));
        ASSERT_TRUE(fit.surface.valid);
        EXPECT_LE(largestMiss(a, fit.surface), 1);
    }
    {
        // Grain of up to 6 levels raises the tolerance.
        auto grainy = [](int x, int y) {
            const int n = static_cast<int>((static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) % 13) - 6;
            const uint32_t c = lighting(x, y);
            return (((c & 0xFF) + n) & 0xFF) | (c & 0xFFFF00u);
        };
        const ClothFit fit = fitCloth(a, samplesOf(a, grainy));
        ASSERT_TRUE(fit.surface.valid);
        EXPECT_GT(fit.tolerance, 6);
        EXPECT_LE(fit.tolerance, 2 * 6 + 4);
    }
}

TEST(LearnerClothSurface, TooLittleSettledClothFitsNothing) {
    // Fewer samples than 20 a term, or an area too thin to span.
    const Box small{0, 0, 40, 40};  // 14 x 14 samples
    EXPECT_FALSE(fitCloth(small, samplesOf(small, lighting)).surface.valid);
    const Box thin{0, 0, 1, 900};
    EXPECT_FALSE(fitCloth(thin, samplesOf(thin, lighting)).surface.valid);
    const Box wide{10, 20, 131, 101};
    EXPECT_FALSE(fitCloth(wide, samplesOf(wide, [](int, int) { return 0u; })).surface.valid);
}

}  // namespace
}  // namespace velmora::learner
