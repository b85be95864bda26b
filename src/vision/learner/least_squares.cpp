// The learner's least-squares kit: elimination, the channels' normal
// equations, the circle fit's Gauss-Newton step.
#include "vision/learner/least_squares.h"

#include <cmath>
#include <utility>

namespace velmora::learner {

// Both a and b are copies, since elimination overwrites them. x is written only once every pivot
// has passed, so on false it is untouched.
bool solveLinear(std::vector<double> a, std::vector<double> b, int n, double* x) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        // The largest remaining entry of the column becomes the pivot, which keeps each factor f
        // at most 1 in size and limits rounding error.
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        if (std::fabs(a[pivot * n + c]) < 1e-12) return false;
        if (pivot != c) {
            for (int k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(b[c], b[pivot]);
        }
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
            b[r] -= f * b[c];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double sum = b[r];
        for (int k = r + 1; k < n; ++k) sum -= a[r * n + k] * x[k];
        x[r] = sum / a[r * n + r];
    }
    return true;
}

ChannelNormals::ChannelNormals(int terms)
    : terms_(terms),
      ata_(static_cast<size_t>(terms) * terms, 0.0),
      atb_{std::vector<double>(terms, 0.0), std::vector<double>(terms, 0.0), std::vector<double>(terms, 0.0)} {}

void ChannelNormals::add(const double* t, const double* values) {
    for (int i = 0; i < terms_; ++i) {
        for (int j = 0; j < terms_; ++j) ata_[static_cast<size_t>(i) * terms_ + j] += t[i] * t[j];
        for (int c = 0; c < 3; ++c) atb_[c][i] += t[i] * values[c];
    }
}

// Needed before solve() when only products with l >= k were summed, as in addNearSamples(),
// because solveLinear() reads the lower triangle too. add() fills both halves itself.
void ChannelNormals::mirrorUpper() {
    for (int i = 0; i < terms_; ++i)
        for (int j = 0; j < i; ++j) ata_[static_cast<size_t>(i) * terms_ + j] = ata_[static_cast<size_t>(j) * terms_ + i];
}

bool ChannelNormals::solve(int channel, double* coeff) const { return solveLinear(ata_, atb_[channel], terms_, coeff); }

bool circlePoint(double cx, double cy, double px, double py, CirclePoint& out) {
    out.dx = cx - px;
    out.dy = cy - py;
    out.dist = std::hypot(out.dx, out.dy);
    // CircleStep::add() divides by this distance, so a point that gives false must not be passed
    // on to it.
    return !(out.dist < 1e-9);
}

// j holds the residual's derivatives by centre x, centre y and radius: dx = 3, dy = 4 gives dist =
// 5 and j = (0.6, 0.8, -1). g_ sums them negated, so the step from solve() is added to the circle,
// not subtracted.
void CircleStep::add(const CirclePoint& p, double residual, double weight) {
    const double j[3] = {p.dx / p.dist, p.dy / p.dist, -1.0};
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) m_[a][b] += weight * j[a] * j[b];
        g_[a] -= weight * j[a] * residual;
    }
}

bool CircleStep::solve(int unknowns, double delta[3]) const {
    std::vector<double> mat(static_cast<size_t>(unknowns) * unknowns), rhs(unknowns);
    for (int p = 0; p < unknowns; ++p) {
        rhs[p] = g_[p];
        for (int q = 0; q < unknowns; ++q) mat[p * unknowns + q] = m_[p][q];
    }
    // Cleared first because solveLinear() writes only `unknowns` entries: with 2 the radius step
    // stays 0, and on failure all three do.
    delta[0] = delta[1] = delta[2] = 0.0;
    return solveLinear(mat, rhs, unknowns, delta);
}

}  // namespace velmora::learner
