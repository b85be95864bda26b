// The smooth cloth: per channel a polynomial of degree 4 over the playing
// area, fitted to the settled colours, and the grain it does not explain. It
// stands for the cloth under resting balls and tells what stands out from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "vision/learner/capture_counts.h"

namespace velmora::learner {

// Powers u^i v^j with i + j <= 4.
constexpr int SurfaceTerms = 15;

// Rounds half away from zero to a channel's level, as lround, without its
// call: the cloth surface is evaluated at every pixel of the playing area.
inline uint8_t levelOf(double v) {
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= 254.5) return 255;
    int whole = static_cast<int>(v);  // v - whole is exact below 255
    if (v - whole >= 0.5) ++whole;
    return static_cast<uint8_t>(whole);
}

struct Surface {
    bool valid = false;
    double coeff[3][SurfaceTerms] = {};
    // Rows of the playing area map to v in [-1, 1], columns to u.
    double u0 = 0, uScale = 1, v0 = 0, vScale = 1;
    uint32_t at(int x, int y) const;
    // Along one row the surface is a polynomial of degree 4 in u per
    // channel: its coefficients, then its value at a column.
    struct Row {
        double c[3][5];
        double u0, uScale;
        uint32_t at(int x) const {
            const double u = (x - u0) * uScale;
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double* k = c[ch];
                const double sum = (((k[4] * u + k[3]) * u + k[2]) * u + k[1]) * u + k[0];
                out |= static_cast<uint32_t>(levelOf(sum)) << (8 * ch);
            }
            return out;
        }
    };
    Row row(int y) const;
};

// The settled pixels of every ClothSamples::Step-th row and column of the
// playing area, row by row: what the fit reads.
struct ClothSamples {
    static constexpr int Step = 3;  // enough for 15 terms
    struct Sample {
        int x;
        uint32_t colour;
    };
    std::vector<Sample> samples;
    // Per sampled row: y, and where its samples begin; a last entry (the
    // area's end) closes the last row.
    std::vector<std::pair<int, size_t>> rows;

    static ClothSamples of(const CaptureCounts& counts, const Box& a);
};

struct ClothFit {
    Surface surface;  // invalid when too little of the area is settled to fit it
    // How far (largest channel) a learned colour may lie from the surface and
    // still be cloth: twice the cloth's own grain, within 6..48.
    int tolerance = 0;
};

// The cloth of the playing area `a` fitted to its settled samples.
ClothFit fitCloth(const Box& a, const ClothSamples& in);

}  // namespace velmora::learner
