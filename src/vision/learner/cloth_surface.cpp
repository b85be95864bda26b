// Fitting the smooth cloth to the settled samples, and evaluating it at a
// pixel or along a row.
#include "vision/learner/cloth_surface.h"

#include <algorithm>
#include <array>

#include "vision/learner/least_squares.h"

namespace velmora::learner {

namespace {

constexpr int Terms = SurfaceTerms;

// Powers u^i v^j with i + j <= 4, in a fixed order: for i, for j.
void basis(double u, double v, double out[Terms]) {
    double up[5] = {1, u, u * u, u * u * u, u * u * u * u};
    double vp[5] = {1, v, v * v, v * v * v, v * v * v * v};
    int k = 0;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; i + j <= 4; ++j) out[k++] = up[i] * vp[j];
}

using Histogram = std::array<long long, 256>;

// The least level below which at least share/10 of the n samples lie.
int levelOfShare(const Histogram& spread, long long n, long long share) {
    long long seen = 0;
    int q = 0;
    for (; q < 255; ++q) {
        seen += spread[q];
        if (seen * 10 >= n * share) break;
    }
    return q;
}

// The start: one colour, the per-channel median.
void startAtMedian(const ClothSamples& in, Surface& s) {
    const auto n = static_cast<long long>(in.samples.size());
    std::array<Histogram, 3> hist{};
    for (const ClothSamples::Sample& sample : in.samples)
        for (int c = 0; c < 3; ++c) ++hist[c][(sample.colour >> (8 * c)) & 0xFF];
    for (int c = 0; c < 3; ++c) {
        long long seen = 0;
        int v = 0;
        for (; v < 255; ++v) {
            seen += hist[c][v];
            if (seen * 2 > n) break;
        }
        s.coeff[c][0] = v;
    }
}

// How far each sample lies from the surface (into `distance`), and a
// histogram of it.
Histogram spreadAround(const ClothSamples& in, const Surface& s, std::vector<uint8_t>& distance) {
    Histogram spread{};
    for (size_t r = 0; r + 1 < in.rows.size(); ++r) {
        const Surface::Row sr = s.row(in.rows[r].first);
        for (size_t i = in.rows[r].second; i < in.rows[r + 1].second; ++i) {
            const int d = channelDistance(in.samples[i].colour, sr.at(in.samples[i].x));
            distance[i] = static_cast<uint8_t>(d);
            ++spread[d];
        }
    }
    return spread;
}

// The normal equations of the samples lying within `limit` of the surface;
// returns how many those are. Every product of two terms is u^p v^q with
// p, q <= 8, and v is fixed along a row: each row sums only the powers of u
// over the samples it keeps, then adds them in with its powers of v.
long long addNearSamples(const ClothSamples& in, const Surface& s, const std::vector<uint8_t>& distance, int limit,
                         ChannelNormals& eq) {
    long long used = 0;
    for (size_t r = 0; r + 1 < in.rows.size(); ++r) {
        double uSums[9] = {};          // sum of u^p
        double colourSums[3][5] = {};  // sum of u^p times the channel
        long long rowUsed = 0;
        for (size_t i = in.rows[r].second; i < in.rows[r + 1].second; ++i) {
            if (distance[i] > limit) continue;
            const uint32_t colour = in.samples[i].colour;
            const double u = (in.samples[i].x - s.u0) * s.uScale;
            double up = 1.0;
            for (int k = 0; k <= 8; ++k) {
                uSums[k] += up;
                if (k <= 4)
                    for (int c = 0; c < 3; ++c) colourSums[c][k] += up * ((colour >> (8 * c)) & 0xFF);
                up *= u;
            }
            ++rowUsed;
        }
        if (rowUsed == 0) continue;
        used += rowUsed;
        const double v = (in.rows[r].first - s.v0) * s.vScale;
        double vp[9];
        vp[0] = 1.0;
        for (int k = 1; k <= 8; ++k) vp[k] = vp[k - 1] * v;
        // Terms in basis() order: for i, for j with i + j <= 4: u^i v^j.
        int k = 0;
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; i + j <= 4; ++j, ++k) {
                int l = 0;
                for (int i2 = 0; i2 <= 4; ++i2)
                    for (int j2 = 0; i2 + j2 <= 4; ++j2, ++l)
                        if (l >= k) eq.product(k, l) += uSums[i + i2] * vp[j + j2];
                for (int c = 0; c < 3; ++c) eq.target(c, k) += colourSums[c][i] * vp[j];
            }
        }
    }
    return used;
}

}  // namespace

uint32_t Surface::at(int x, int y) const {
    double b[Terms];
    basis((x - u0) * uScale, (y - v0) * vScale, b);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < Terms; ++k) sum += coeff[c][k] * b[k];
        out |= static_cast<uint32_t>(levelOf(sum)) << (8 * c);
    }
    return out;
}

Surface::Row Surface::row(int y) const {
    Row r{};
    r.u0 = u0;
    r.uScale = uScale;
    const double v = (y - v0) * vScale;
    const double vp[5] = {1, v, v * v, v * v * v, v * v * v * v};
    // Terms in basis() order: for i, for j with i + j <= 4: u^i v^j.
    for (int c = 0; c < 3; ++c) {
        int k = 0;
        for (int i = 0; i <= 4; ++i) {
            r.c[c][i] = 0;
            for (int j = 0; i + j <= 4; ++j) r.c[c][i] += coeff[c][k++] * vp[j];
        }
    }
    return r;
}

ClothSamples ClothSamples::of(const CaptureCounts& counts, const Box& a) {
    ClothSamples out;
    out.samples.reserve(static_cast<size_t>(a.width() / Step + 1) * (a.height() / Step + 1));
    for (int y = a.top; y < a.bottom; y += Step) {
        out.rows.emplace_back(y, out.samples.size());
        for (int x = a.left; x < a.right; x += Step) {
            const size_t p = static_cast<size_t>(y) * counts.width() + x;
            if (counts.settled(p)) out.samples.push_back(Sample{x, counts.lead(p)});
        }
    }
    out.rows.emplace_back(a.bottom, out.samples.size());
    return out;
}

// Least squares over the samples, six times: each fit after the first leaves
// out what lay too far from the one before (balls, lines, cushion noses,
// pocket mouths). What remains is the cloth's lighting; the grain is what it
// does not explain.
ClothFit fitCloth(const Box& a, const ClothSamples& in) {
    ClothFit fit;
    if (a.width() < 2 || a.height() < 2) return fit;
    Surface s;
    s.u0 = (a.left + a.right - 1) / 2.0;
    s.uScale = 2.0 / std::max(1, a.width() - 1);
    s.v0 = (a.top + a.bottom - 1) / 2.0;
    s.vScale = 2.0 / std::max(1, a.height() - 1);
    const auto n = static_cast<long long>(in.samples.size());
    if (n < static_cast<long long>(Terms) * 20) return fit;
    startAtMedian(in, s);

    // Each pass keeps what lies near the surface before it: within three times
    // the distance of the nearest share of the area (70% at first, while the
    // lighting is not yet modelled, then half), at least 4 levels.
    std::vector<uint8_t> distance(in.samples.size());
    for (int pass = 0; pass < 6; ++pass) {
        const Histogram spread = spreadAround(in, s, distance);
        const int limit = std::max(4, 3 * levelOfShare(spread, n, pass < 2 ? 7 : 5) + 1);
        ChannelNormals eq(Terms);
        if (addNearSamples(in, s, distance, limit, eq) < static_cast<long long>(Terms) * 20) return fit;
        eq.mirrorUpper();
        Surface next = s;
        for (int c = 0; c < 3; ++c)
            if (!eq.solve(c, next.coeff[c])) return fit;
        s = next;
    }
    s.valid = true;
    // The grain around the final fit.
    const Histogram spread = spreadAround(in, s, distance);
    fit.tolerance = std::clamp(2 * levelOfShare(spread, n, 6) + 4, 6, 48);
    fit.surface = s;
    return fit;
}

}  // namespace velmora::learner
