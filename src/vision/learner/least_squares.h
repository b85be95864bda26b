// The small least-squares kit the learner's fits share: a linear solver, the
// normal equations of a fit with one right-hand side per colour channel, and
// one Gauss-Newton step of a circle fit.
#pragma once
#include <cstddef>
#include <vector>

namespace velmora::learner {

// Solves a x = b (n unknowns) by elimination with partial pivoting; false when
// a is singular. a is n by n, row after row.
bool solveLinear(std::vector<double> a, std::vector<double> b, int n, double* x);

// The normal equations of a linear fit of the three colour channels to the
// same terms: the matrix of summed products of terms, and per channel the
// summed products of terms and values. Callers that know a faster way to sum
// (a fit along rows) fill them directly.
class ChannelNormals {
public:
    explicit ChannelNormals(int terms);

    int terms() const { return terms_; }
    double& product(int i, int j) { return ata_[static_cast<size_t>(i) * terms_ + j]; }
    double& target(int channel, int i) { return atb_[channel][static_cast<size_t>(i)]; }

    // Adds one observation: its terms t (terms() of them) and the channels' values.
    void add(const double* t, const double* values);
    // Copies the upper triangle of the matrix onto the lower one.
    void mirrorUpper();
    // Each channel's coefficients (terms() of them); false when the matrix is singular.
    bool solve(int channel, double* coeff) const;

private:
    int terms_;
    std::vector<double> ata_;
    std::vector<double> atb_[3];
};

// A point as seen from a circle's centre during a fit.
struct CirclePoint {
    double dx = 0, dy = 0;  // centre minus point
    double dist = 0;        // their distance
};
// False when the point lies on the centre, where a step has no direction.
bool circlePoint(double cx, double cy, double px, double py, CirclePoint& out);

// One Gauss-Newton step of fitting a circle (centre and radius) to points
// whose residuals are their distances from the centre, less the radius, plus
// whatever the caller adds to them.
class CircleStep {
public:
    // Adds a point with its residual and weight.
    void add(const CirclePoint& p, double residual, double weight);
    // The step of the centre and, with 3 unknowns, of the radius (with 2 the
    // radius stays: delta[2] is 0). False when the points do not determine it.
    bool solve(int unknowns, double delta[3]) const;

private:
    double m_[3][3] = {};
    double g_[3] = {};
};

}  // namespace velmora::learner
