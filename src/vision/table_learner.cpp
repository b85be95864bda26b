// The empty table learned from live captures: a per-pixel frequency summary,
// the rule that keeps resting balls out of it, and its saved form.
#include "vision/table_learner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "model/kinds.h"

namespace velmora {

namespace {

constexpr uint32_t ColourMask = 0x00FFFFFFu;
constexpr int CountShift = 24;
constexpr uint32_t CountOne = 1u << CountShift;

constexpr uint8_t LastSlotBits = 0x03;
constexpr uint8_t HasLast = 0x04;
constexpr uint8_t Settled = 0x08;
constexpr uint8_t HeldBack = 0x10;
constexpr uint8_t Foreign = 0x20;
constexpr uint8_t AnalysisBits = Settled | HeldBack | Foreign;
// Kept from view by a window above the game at least once (or, in a loaded
// model, not yet seen often enough): such a pixel may stay unlearned.
constexpr uint8_t WasHidden = 0x40;


// The playing area is the rectangle of the pocket centres, this much smaller
// on every side, so that its edge rows do not sit on the pocket-centre lines.
constexpr int PlayingAreaShrink = 2;

inline uint32_t colourOf(uint32_t word) { return word & ColourMask; }
inline int countOf(uint32_t word) { return static_cast<int>(word >> CountShift); }

inline bool isMajority(int count, int window) {
    return count * TableLearner::MajorityDen >= window * TableLearner::MajorityNum;
}

// Largest per-channel difference of two colours.
inline int channelDistance(uint32_t a, uint32_t b) {
    const int dr = std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
    const int dg = std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF));
    const int db = std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
    return std::max({dr, dg, db});
}

// --- saved form ---------------------------------------------------------------
//
//   0  4  magic "VLTL"
//   4  2  version (2; 1 is still read)
//   6  1  kind
//   7  1  reserved, 0
//   8  2  width
//  10  2  height
//  12  4  counted captures behind the counts (the window)
//  16  4  captures counted since the model began
//  20  4 * width * height: per pixel the leading colour (low 24 bits) and its count
//  ..  1 * width * height: per pixel the counted captures that saw it (version 2)
//  ..  4  CRC-32 of all bytes before it
// All fields little-endian. Only the leading candidate is kept: the others have
// not won and would triple the size for little.

constexpr uint8_t Magic[4] = {'V', 'L', 'T', 'L'};
constexpr uint16_t FormatVersion = 2;
constexpr uint16_t FirstFormatVersion = 1;
constexpr size_t HeaderBytes = 20;
constexpr size_t TrailerBytes = 4;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The byte table and three more that take the CRC four bytes at a time
// (table[k][b]: byte b followed by k zero bytes), so a record of megabytes is
// checked in about a millisecond.
std::array<std::array<uint32_t, 256>, 4> makeCrcTables() {
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 4; ++k) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

}  // namespace

uint32_t crc32Ieee(const uint8_t* data, size_t size) {
    static const std::array<std::array<uint32_t, 256>, 4> t = makeCrcTables();
    uint32_t c = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        c ^= static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
             (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    }
    for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

TableLearner::TableLearner(TableKind kind, int percent) {
    if (!isTableKind(kind)) return;
    kind_ = kind;
    const KindFacts facts = kindFactsAt(kind, percent).facts;
    percent_ = usableScale(percent);
    width_ = facts.width;
    height_ = facts.height;
    ballRadius_ = facts.ballRadius;
    std::copy(std::begin(facts.pocketX), std::end(facts.pocketX), std::begin(pocketX_));
    std::copy(std::begin(facts.pocketY), std::end(facts.pocketY), std::begin(pocketY_));

    int minX = width_, maxX = 0, minY = height_, maxY = 0;
    for (int slot = 1; slot <= 6; ++slot) {
        minX = std::min<int>(minX, pocketX_[slot]);
        maxX = std::max<int>(maxX, pocketX_[slot]);
        minY = std::min<int>(minY, pocketY_[slot]);
        maxY = std::max<int>(maxY, pocketY_[slot]);
    }
    playing_.x0 = std::max(0, minX + PlayingAreaShrink);
    playing_.y0 = std::max(0, minY + PlayingAreaShrink);
    playing_.x1 = std::min(width_, maxX - PlayingAreaShrink + 1);
    playing_.y1 = std::min(height_, maxY - PlayingAreaShrink + 1);
    if (playing_.x1 < playing_.x0) playing_.x1 = playing_.x0;
    if (playing_.y1 < playing_.y0) playing_.y1 = playing_.y0;

    const size_t n = static_cast<size_t>(width_) * height_;
    cand_.assign(n * Candidates, 0);
    seen_.assign(n, 0);
    meta_.assign(n, 0);
}

// --- learning -----------------------------------------------------------------

namespace {

// Marks, for row y, the columns [0, w) that a hidden rectangle covers; false
// when none covers any of the row.
bool hiddenColumns(const std::vector<WindowRect>& hidden, int y, int w, std::vector<uint8_t>& row) {
    bool any = false;
    for (const WindowRect& r : hidden) {
        if (y < r.top || y >= r.bottom) continue;
        const int a = std::max(0, r.left), b = std::min(w, r.right);
        if (a >= b) continue;
        if (!any) std::fill(row.begin(), row.end(), uint8_t{0});
        any = true;
        std::fill(row.begin() + a, row.begin() + b, uint8_t{1});
    }
    return any;
}

}  // namespace

// Whether the capture differs from the previous counted one in enough of the
// playing area to be a new moment. Only the playing area is compared: the
// window around the table (chat, timers, avatars) changes on its own and would
// make a paused table look like a stream of new moments. One ball moving by its
// own width changes about 2 pi R^2 pixels, 0.23% of the smallest playing area.
// Hidden pixels are not compared.
bool TableLearner::showsNewMoment(const Image& capture, int w, int h, const std::vector<uint8_t>& hiddenRow,
                                  const std::vector<WindowRect>& hidden) const {
    const long long needed = std::max<long long>(1, (playing_.pixels() * SameMomentPerMille + 999) / 1000);
    long long changed = 0;
    const int x1 = std::min(playing_.x1, w);
    const int y1 = std::min(playing_.y1, h);
    std::vector<uint8_t> row = hiddenRow;
    for (int y = playing_.y0; y < y1; ++y) {
        const bool anyHidden = hiddenColumns(hidden, y, w, row);
        const uint32_t* src = capture.row(y);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = playing_.x0; x < x1; ++x) {
            if (anyHidden && row[x]) continue;
            const size_t p = rowBase + x;
            const uint8_t m = meta_[p];
            const bool same = (m & HasLast) != 0 && colourOf(cand_[p * Candidates + (m & LastSlotBits)]) == (src[x] & ColourMask);
            if (!same && ++changed >= needed) return true;
        }
    }
    return false;
}

void TableLearner::halveCounts() {
    for (uint32_t& word : cand_) word = colourOf(word) | (static_cast<uint32_t>(countOf(word) >> 1) << CountShift);
    for (uint8_t& n : seen_) n = static_cast<uint8_t>(n >> 1);
    window_ >>= 1;
}

bool TableLearner::addCapture(const Image& capture, const std::vector<WindowRect>& hidden) {
    const int w = std::min(width_, capture.width);
    const int h = std::min(height_, capture.height);
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> row(static_cast<size_t>(w), 0);
    // Nothing of the model in view: nothing to count.
    bool anyVisible = false;
    for (int y = 0; y < h && !anyVisible; ++y) {
        if (!hiddenColumns(hidden, y, w, row)) anyVisible = true;
        else anyVisible = std::find(row.begin(), row.end(), uint8_t{0}) != row.end();
    }
    if (!anyVisible) return false;
    if (accepted_ > 0 && !showsNewMoment(capture, w, h, row, hidden)) return false;

    // Each pixel: count the colour if it is a candidate; otherwise it takes the
    // weakest candidate's place starting from one (an empty place, count 0, is
    // the weakest). Starting from one rather than from the evicted count means
    // no count ever exceeds how often its colour was really seen, so a pixel
    // settles only on evidence. The leading colour, seen in most captures, is
    // never the weakest and so is never evicted once it leads.
    for (int y = 0; y < h; ++y) {
        const bool anyHidden = hiddenColumns(hidden, y, w, row);
        const uint32_t* src = capture.row(y);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = 0; x < w; ++x) {
            const size_t p = rowBase + x;
            if (anyHidden && row[x]) {
                meta_[p] |= WasHidden;
                continue;
            }
            uint32_t* slot = &cand_[p * Candidates];
            const uint32_t colour = src[x] & ColourMask;
            int hit = -1;
            for (int i = 0; i < Candidates; ++i) {
                if (slot[i] >= CountOne && colourOf(slot[i]) == colour) {
                    hit = i;
                    break;
                }
            }
            if (hit >= 0) {
                slot[hit] += CountOne;
            } else {
                hit = Candidates - 1;
                slot[hit] = colour | CountOne;
            }
            // Keep descending order; a tie leaves the older candidate in front.
            while (hit > 0 && countOf(slot[hit]) > countOf(slot[hit - 1])) {
                std::swap(slot[hit], slot[hit - 1]);
                --hit;
            }
            ++seen_[p];
            meta_[p] = static_cast<uint8_t>((meta_[p] & ~(LastSlotBits | HasLast)) | hit | HasLast);
        }
    }
    ++window_;
    if (accepted_ < std::numeric_limits<int>::max()) ++accepted_;
    // Counts stay below 64, so a byte holds them; halving keeps each pixel's
    // shares while letting newer moments outweigh old ones.
    if (window_ >= WindowCap) halveCounts();
    analysed_ = false;
    return true;
}

// --- the smooth cloth -----------------------------------------------------------

namespace {

// Powers u^i v^j with i + j <= 4, in a fixed order.
void basis(double u, double v, double out[15]) {
    double up[5] = {1, u, u * u, u * u * u, u * u * u * u};
    double vp[5] = {1, v, v * v, v * v * v, v * v * v * v};
    int k = 0;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; i + j <= 4; ++j) out[k++] = up[i] * vp[j];
}

// Solves the symmetric system a x = b (n unknowns) by elimination with partial
// pivoting; false when it is singular.
bool solve(std::vector<double> a, std::vector<double> b, int n, double* x) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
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

// Rounds half away from zero, as lround, without its call: the cloth surface
// is evaluated at every pixel of the playing area.
uint8_t toByte(double v) {
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= 254.5) return 255;
    int whole = static_cast<int>(v);  // v - whole is exact below 255
    if (v - whole >= 0.5) ++whole;
    return static_cast<uint8_t>(whole);
}

}  // namespace

uint32_t TableLearner::Surface::at(int x, int y) const {
    double b[Terms];
    basis((x - u0) * uScale, (y - v0) * vScale, b);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < Terms; ++k) sum += coeff[c][k] * b[k];
        out |= static_cast<uint32_t>(toByte(sum)) << (8 * c);
    }
    return out;
}

TableLearner::Surface::Row TableLearner::Surface::row(int y) const {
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

uint32_t TableLearner::Surface::Row::at(int x) const {
    const double u = (x - u0) * uScale;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const double* k = c[ch];
        const double sum = (((k[4] * u + k[3]) * u + k[2]) * u + k[1]) * u + k[0];
        out |= static_cast<uint32_t>(toByte(sum)) << (8 * ch);
    }
    return out;
}

// Every FitStep-th row and column is enough for 15 terms.
constexpr int FitStep = 3;

// Least squares over the settled pixels of the playing area (every FitStep-th
// row and column), six times: each fit after the first leaves out what lay too
// far from the one before (balls, lines, cushion noses, pocket mouths). What
// remains is the cloth's lighting; the grain is what it does not explain.
void TableLearner::fitCloth() const {
    cloth_ = Surface{};
    const Area& a = playing_;
    if (a.w() < 2 || a.h() < 2) return;
    Surface s;
    s.u0 = (a.x0 + a.x1 - 1) / 2.0;
    s.uScale = 2.0 / std::max(1, a.w() - 1);
    s.v0 = (a.y0 + a.y1 - 1) / 2.0;
    s.vScale = 2.0 / std::max(1, a.h() - 1);

    // The settled pixels of the grid, row by row, gathered once for every pass.
    struct Sample {
        int x;
        uint32_t colour;
    };
    std::vector<Sample> samples;
    std::vector<std::pair<int, size_t>> rows;  // y, and where its samples begin
    samples.reserve(static_cast<size_t>(a.w() / FitStep + 1) * (a.h() / FitStep + 1));
    for (int y = a.y0; y < a.y1; y += FitStep) {
        rows.emplace_back(y, samples.size());
        for (int x = a.x0; x < a.x1; x += FitStep) {
            const size_t p = static_cast<size_t>(y) * width_ + x;
            if (meta_[p] & Settled) samples.push_back(Sample{x, colourOf(cand_[p * Candidates])});
        }
    }
    rows.emplace_back(a.y1, samples.size());
    const auto n = static_cast<long long>(samples.size());

    // The start: one colour, the per-channel median.
    {
        std::array<std::array<long long, 256>, 3> hist{};
        for (const Sample& sample : samples)
            for (int c = 0; c < 3; ++c) ++hist[c][(sample.colour >> (8 * c)) & 0xFF];
        if (n < static_cast<long long>(Terms) * 20) return;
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
    // How far each sample lies from the surface, and a histogram of it.
    std::vector<uint8_t> distance(samples.size());
    auto spreadAround = [&]() {
        std::array<long long, 256> spread{};
        for (size_t r = 0; r + 1 < rows.size(); ++r) {
            const Surface::Row sr = s.row(rows[r].first);
            for (size_t i = rows[r].second; i < rows[r + 1].second; ++i) {
                const int d = channelDistance(samples[i].colour, sr.at(samples[i].x));
                distance[i] = static_cast<uint8_t>(d);
                ++spread[d];
            }
        }
        return spread;
    };
    // Each pass keeps what lies near the surface before it: within three times
    // the distance of the nearest share of the area (70% at first, while the
    // lighting is not yet modelled, then half), at least 4 levels.
    for (int pass = 0; pass < 6; ++pass) {
        const std::array<long long, 256> spread = spreadAround();
        const long long share = pass < 2 ? 7 : 5;
        long long seen = 0;
        int q = 0;
        for (; q < 255; ++q) {
            seen += spread[q];
            if (seen * 10 >= n * share) break;
        }
        const int limit = std::max(4, 3 * q + 1);

        // The normal equations. Every product of two terms is u^p v^q with
        // p, q <= 8, and v is fixed along a row: each row sums only the powers
        // of u over the samples it keeps, then adds them in with its powers of v.
        std::vector<double> ata(static_cast<size_t>(Terms) * Terms, 0.0);
        std::vector<double> atb[3] = {std::vector<double>(Terms, 0.0), std::vector<double>(Terms, 0.0),
                                      std::vector<double>(Terms, 0.0)};
        long long used = 0;
        for (size_t r = 0; r + 1 < rows.size(); ++r) {
            double uSums[9] = {};          // sum of u^p
            double colourSums[3][5] = {};  // sum of u^p times the channel
            long long rowUsed = 0;
            for (size_t i = rows[r].second; i < rows[r + 1].second; ++i) {
                if (distance[i] > limit) continue;
                const uint32_t colour = samples[i].colour;
                const double u = (samples[i].x - s.u0) * s.uScale;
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
            const double v = (rows[r].first - s.v0) * s.vScale;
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
                            if (l >= k) ata[k * Terms + l] += uSums[i + i2] * vp[j + j2];
                    for (int c = 0; c < 3; ++c) atb[c][k] += colourSums[c][i] * vp[j];
                }
            }
        }
        if (used < static_cast<long long>(Terms) * 20) return;
        for (int i = 0; i < Terms; ++i)
            for (int j = 0; j < i; ++j) ata[i * Terms + j] = ata[j * Terms + i];
        Surface next = s;
        for (int c = 0; c < 3; ++c)
            if (!solve(ata, atb[c], Terms, next.coeff[c])) return;
        s = next;
    }
    s.valid = true;
    // The grain around the final fit.
    const std::array<long long, 256> spread = spreadAround();
    long long seen = 0;
    int q = 0;
    for (; q < 255; ++q) {
        seen += spread[q];
        if (seen * 10 >= n * 6) break;
    }
    tolerance_ = std::clamp(2 * q + 4, 6, 48);
    cloth_ = s;
}

// --- resting balls ----------------------------------------------------------------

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
// the circle that best fits the ray ends in cloth, and then to a few
// hundredths of a pixel from the cover its anti-aliased rim pixels show.
//
// The place of the ball: the pixels its drawing changed, and no others. Every
// pixel wholly inside the fitted rim; of the rim pixels, those whose cover,
// times how far the ball's colour lies from the cloth there, changes a
// channel by half a level, and, where the cover is too faint for the fit to
// tell, those whose colour stands out from the cloth towards the ball's. The
// cloth beyond is left as learned, exact, so that the edge of the ball is
// where the locator finds it on the true table.
void TableLearner::findRestingBalls() const {
    const Area& a = playing_;
    const int aw = a.w();
    const int ah = a.h();
    if (aw <= 0 || ah <= 0 || !cloth_.valid) return;
    const double r = ballRadius_;

    // Differing pixels, and those only a little off (the soft rim of a ball).
    std::vector<uint8_t> diff(static_cast<size_t>(aw) * ah, 0);
    const int rimTolerance = std::max(3, tolerance_ / 2);
    for (int y = a.y0; y < a.y1; ++y) {
        const Surface::Row sr = cloth_.row(y);
        for (int x = a.x0; x < a.x1; ++x) {
            const size_t p = static_cast<size_t>(y) * width_ + x;
            if (!(meta_[p] & Settled)) continue;
            const int d = channelDistance(colourOf(cand_[p * Candidates]), sr.at(x));
            uint8_t& v = diff[static_cast<size_t>(y - a.y0) * aw + (x - a.x0)];
            if (d > tolerance_) {
                v = 2;
                meta_[p] |= Foreign;
            } else if (d > rimTolerance) {
                v = 1;
            }
        }
    }
    auto foreignAt = [&](int x, int y) { return a.contains(x, y) && diff[static_cast<size_t>(y - a.y0) * aw + (x - a.x0)] == 2; };
    auto clothAt = [&](int x, int y) {
        if (!a.contains(x, y)) return false;
        const size_t p = static_cast<size_t>(y) * width_ + x;
        return (meta_[p] & Settled) != 0 && diff[static_cast<size_t>(y - a.y0) * aw + (x - a.x0)] != 2;
    };

    const size_t stride = static_cast<size_t>(aw) + 1;
    std::vector<uint32_t> sum(stride * (static_cast<size_t>(ah) + 1), 0);
    for (int j = 0; j < ah; ++j) {
        uint32_t rowSum = 0;
        for (int i = 0; i < aw; ++i) {
            rowSum += diff[static_cast<size_t>(j) * aw + i] == 2 ? 1u : 0u;
            sum[(j + 1) * stride + i + 1] = sum[j * stride + i + 1] + rowSum;
        }
    }
    const int core = std::max(2, static_cast<int>(0.6 * r));
    const uint32_t coreSide = static_cast<uint32_t>(2 * core + 1);
    const uint32_t coreNeeded = (coreSide * coreSide * 7 + 9) / 10;
    auto filled = [&](int cx, int cy) {
        const int i0 = cx - core - a.x0, i1 = cx + core + 1 - a.x0;
        const int j0 = cy - core - a.y0, j1 = cy + core + 1 - a.y0;
        if (i0 < 0 || j0 < 0 || i1 > aw || j1 > ah) return false;
        const uint32_t n = sum[j1 * stride + i1] - sum[j0 * stride + i1] - sum[j1 * stride + i0] + sum[j0 * stride + i0];
        return n >= coreNeeded;
    };

    // A pocket's mouth is dark, round and ball-sized itself, and may darken
    // the cloth at its edge: a disc that close to a pocket is taken for a ball
    // only when cloth lies between it and the pocket, just outside its rim on
    // the side facing the pocket, as it does around a ball at rest there.
    auto nearPocket = [&](double cx, double cy) {
        for (int slot = 1; slot <= 6; ++slot) {
            const double dx = pocketX_[slot] - cx;
            const double dy = pocketY_[slot] - cy;
            const double dist = std::hypot(dx, dy);
            if (dist >= 3.0 * r) continue;
            if (dist < 1.5 * r) return true;
            for (int k = -1; k <= 1; ++k) {
                const double angle = std::atan2(dy, dx) + k * 0.5;
                const int u = static_cast<int>(std::lround(cx + (r + 2.0) * std::cos(angle)));
                const int v = static_cast<int>(std::lround(cy + (r + 2.0) * std::sin(angle)));
                if (!clothAt(u, v)) return true;
            }
        }
        return false;
    };

    constexpr double Pi = 3.14159265358979323846;
    constexpr int Rays = 32;
    constexpr int RaysInCloth = 10;
    std::array<double, Rays> rayX{}, rayY{};
    for (int k = 0; k < Rays; ++k) {
        rayX[k] = std::cos(2.0 * Pi * k / Rays);
        rayY[k] = std::sin(2.0 * Pi * k / Rays);
    }
    const double step = 0.25;
    const double inner = 0.6 * r, far = r + 2.0;
    // Where each ray meets the edge, looked for from outside in (so that parts
    // of a ball close to the cloth's colour, a green stripe, do not cut it
    // short): from `far`, which must be cloth, inwards to the first differing
    // sample; the edge lies half a step outside it. 0 when the ray starts in
    // something else (a touching ball, a cushion) or finds no edge before
    // `inner`. False when too many rays find no edge: not a solid disc.
    auto rayEnds = [&](double cx, double cy, std::array<double, Rays>& ends, int& inCloth) {
        inCloth = 0;
        int hollow = 0;
        for (int k = 0; k < Rays; ++k) {
            ends[k] = 0;
            const int fu = static_cast<int>(std::lround(cx + far * rayX[k]));
            const int fv = static_cast<int>(std::lround(cy + far * rayY[k]));
            if (!clothAt(fu, fv)) continue;
            bool edge = false;
            const int samples = static_cast<int>((far - inner) / step);
            for (int n = 1; n <= samples; ++n) {
                const double d = far - n * step;
                const int u = static_cast<int>(std::lround(cx + d * rayX[k]));
                const int v = static_cast<int>(std::lround(cy + d * rayY[k]));
                if (!foreignAt(u, v)) continue;
                ends[k] = d + step / 2;
                ++inCloth;
                edge = true;
                break;
            }
            if (!edge) ++hollow;
        }
        return hollow <= Rays / 8;
    };

    // The circle through the ray ends (centre and radius, Gauss-Newton from the
    // start point); false when it does not settle or the ends stray from it.
    struct Circle {
        double x, y, radius;
    };
    std::array<double, Rays> ends{};
    auto fitCircle = [&](double sx, double sy, Circle& c) {
        int inCloth = 0;
        if (!rayEnds(sx, sy, ends, inCloth) || inCloth < RaysInCloth) return false;
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k < Rays; ++k)
            if (ends[k] > 0) pts.emplace_back(sx + ends[k] * rayX[k], sy + ends[k] * rayY[k]);
        c = Circle{sx, sy, r};
        for (int round = 0; round < 6; ++round) {
            double m[3][3] = {}, g[3] = {};
            for (const auto& pt : pts) {
                const double dx = c.x - pt.first, dy = c.y - pt.second;
                const double dist = std::hypot(dx, dy);
                if (dist < 1e-9) return false;
                const double j[3] = {dx / dist, dy / dist, -1.0};
                const double res = dist - c.radius;
                for (int i = 0; i < 3; ++i) {
                    for (int k = 0; k < 3; ++k) m[i][k] += j[i] * j[k];
                    g[i] -= j[i] * res;
                }
            }
            std::vector<double> mat(9), rhs(3);
            for (int i = 0; i < 3; ++i) {
                rhs[i] = g[i];
                for (int k = 0; k < 3; ++k) mat[i * 3 + k] = m[i][k];
            }
            double delta[3];
            if (!solve(mat, rhs, 3, delta)) return false;
            c.x += delta[0];
            c.y += delta[1];
            c.radius += delta[2];
            if (std::hypot(c.x - sx, c.y - sy) > r) return false;
        }
        double sq = 0;
        for (const auto& pt : pts) {
            const double res = std::hypot(c.x - pt.first, c.y - pt.second) - c.radius;
            sq += res * res;
        }
        return std::fabs(c.radius - r) <= 1.25 && sq <= 0.6 * 0.6 * static_cast<double>(pts.size());
    };

    std::vector<Circle> found;
    for (int y = a.y0 + core; y < a.y1 - core; ++y) {
        for (int x = a.x0 + core; x < a.x1 - core; ++x) {
            if (!foreignAt(x, y) || !filled(x, y) || nearPocket(x, y)) continue;
            bool known = false;
            for (const Circle& f : found) known = known || std::hypot(f.x - x, f.y - y) < 0.7 * r;
            if (known) continue;
            Circle c{};
            if (!fitCircle(x, y, c)) continue;
            // Once more from the fitted centre, whose rays are the ball's own.
            Circle again{};
            if (!fitCircle(c.x, c.y, again) || nearPocket(again.x, again.y)) continue;
            found.push_back(again);
        }
    }

    // The rim. A ball is drawn within its radius (the kind's, or the one the
    // fit found when that is larger), its soft rim fading out towards it: a
    // pixel well inside is the ball's, one well outside is the cloth's. In
    // between, a pixel is the ball's when it stands out by more than the grain
    // from the nearest cloth outside the ball; with no cloth near (a cushion
    // nose, touching balls), by where it is.
    auto insideSomeBall = [&](int u, int v) {
        for (const Circle& c : found)
            if (std::hypot(u - c.x, v - c.y) <= std::max(r, c.radius) + 0.35) return true;
        return false;
    };
    // Two cloth pixels lie up to twice the grain apart.
    const int grain = std::max(2, tolerance_ - 4);
    auto ballPixelAt = [&](double cx, double cy, double edge, int u, int v) {
        const double d = std::hypot(u - cx, v - cy);
        if (d <= edge - 0.35) return true;
        if (d >= edge + 0.35) return false;
        // The nearest cloth pixel outside the ball within two pixels.
        int best = 1000, bu = 0, bv = 0;
        for (int j = -2; j <= 2; ++j) {
            for (int i = -2; i <= 2; ++i) {
                const int cu = u + i, cv = v + j;
                if (i * i + j * j >= best || !clothAt(cu, cv) || insideSomeBall(cu, cv)) continue;
                if (std::hypot(cu - cx, cv - cy) < edge + 0.35) continue;
                best = i * i + j * j;
                bu = cu;
                bv = cv;
            }
        }
        if (best == 1000) return d < edge;
        const uint32_t here = colourOf(cand_[(static_cast<size_t>(v) * width_ + u) * Candidates]);
        const uint32_t near = colourOf(cand_[(static_cast<size_t>(bv) * width_ + bu) * Candidates]);
        return channelDistance(here, near) > grain;
    };
    auto ballPixel = [&](const Circle& f, int u, int v) { return ballPixelAt(f.x, f.y, std::max(r, f.radius), u, v); };
    // The edge to a fraction of a pixel. A ball's outermost pixels are drawn
    // over the cloth, each covering it by the share of the pixel the ball
    // covers: a pixel whose centre lies at distance d from the ball's centre
    // takes min(1, E - d) of the ball's colour, E being where the rim fades to
    // nothing. From the cloth just outside the ball (the smooth cloth, with
    // what the ball's surroundings add to it) and the ball's own colour just
    // inside, each rim pixel tells its cover, and so its distance from the
    // edge; the circle that fits those distances gives centre and E to a few
    // hundredths of a pixel. A pixel is then the ball's when its cover, times
    // how far the ball's colour lies from the cloth's, changes some channel by
    // at least half a level: just what drawing it over the cloth changes.
    struct Rim {
        double x = 0, y = 0, edge = 0;
        double ox = 0, oy = 0;    // where the cloth's quadratic is centred
        double cloth[3][6] = {};  // per channel, a quadratic in (u - x, v - y) / R added to the smooth cloth
        double spread[3] = {};    // per channel, how far the cloth around lies from that (root mean square)
        double weight = 0;        // what the fit rests on: the samples' summed weight
        double scatter = 1;       // how far the used samples lie from the fitted rim (root mean square)
        bool valid = false;
    };
    auto clothNear = [&](const Rim& m, int u, int v, double out[3]) {
        const uint32_t base = cloth_.at(u, v);
        const double dx = (u - m.ox) / r, dy = (v - m.oy) / r;
        const double t[6] = {1, dx, dy, dx * dx, dx * dy, dy * dy};
        for (int c = 0; c < 3; ++c) {
            double sum = static_cast<double>((base >> (8 * c)) & 0xFF);
            for (int k = 0; k < 6; ++k) sum += m.cloth[c][k] * t[k];
            out[c] = sum;
        }
    };
    auto leadAt = [&](int u, int v) { return colourOf(cand_[(static_cast<size_t>(v) * width_ + u) * Candidates]); };
    auto insideOther = [&](const Circle& self, int u, int v, double margin) {
        for (const Circle& c : found) {
            if (&c == &self) continue;
            if (std::hypot(u - c.x, v - c.y) <= std::max(r, c.radius) + margin) return true;
        }
        return false;
    };
    // The ball's colour beside a rim pixel: of the pixels around its ray a
    // little further in, the outermost one wholly inside (a ball's shading
    // changes fast towards its rim).
    auto ballColourNear = [&](const Rim& m, int u, int v, double d, double out[3], double inset = 1.35) {
        const double back = std::max(0.0, m.edge - inset);
        const double ux = (u - m.x) / std::max(d, 1e-6), uy = (v - m.y) / std::max(d, 1e-6);
        const int pu = static_cast<int>(std::lround(m.x + ux * back));
        const int pv = static_cast<int>(std::lround(m.y + uy * back));
        double best = -1;
        int bu = 0, bv = 0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int qu = pu + i, qv = pv + j;
                const double dq = std::hypot(qu - m.x, qv - m.y);
                if (dq > m.edge - inset + 0.3 || !a.contains(qu, qv)) continue;
                // Off the ray by no more than a pixel.
                if (std::fabs((qu - m.x) * uy - (qv - m.y) * ux) > 1.0) continue;
                if (dq > best) {
                    best = dq;
                    bu = qu;
                    bv = qv;
                }
            }
        }
        if (best < 0) return false;
        const uint32_t c = leadAt(bu, bv);
        for (int k = 0; k < 3; ++k) out[k] = static_cast<double>((c >> (8 * k)) & 0xFF);
        return true;
    };
    // Whether the ball lies over cloth beside a pixel: the pixel on its ray
    // just outside the rim is cloth (not a cushion, not another ball).
    auto overCloth = [&](const Circle& self, double cx, double cy, double edge, int u, int v, double d) {
        const double out = edge + 1.5;
        const int ou = static_cast<int>(std::lround(cx + (u - cx) * out / std::max(d, 1e-6)));
        const int ov = static_cast<int>(std::lround(cy + (v - cy) * out / std::max(d, 1e-6)));
        return clothAt(ou, ov) && !insideOther(self, ou, ov, 1.0);
    };
    auto refine = [&](const Circle& f, Rim& m, double fixedEdge) {
        m.x = m.ox = f.x;
        m.y = m.oy = f.y;
        const double rr = std::max(r, f.radius);
        m.edge = rr;
        // The cloth around the ball: what it adds to the smooth cloth, fitted.
        const int box = static_cast<int>(std::ceil(rr + 5));
        const int icx = static_cast<int>(std::lround(f.x)), icy = static_cast<int>(std::lround(f.y));
        std::vector<std::array<double, 5>> ring;  // dx, dy, residual per channel
        for (int v = icy - box; v <= icy + box; ++v) {
            for (int u = icx - box; u <= icx + box; ++u) {
                const double d = std::hypot(u - f.x, v - f.y);
                if (d < rr + 1.0 || d > rr + 5.0 || !clothAt(u, v) || insideOther(f, u, v, 1.0)) continue;
                const uint32_t here = leadAt(u, v), base = cloth_.at(u, v);
                std::array<double, 5> e{(u - f.x) / r, (v - f.y) / r, 0, 0, 0};
                for (int c = 0; c < 3; ++c)
                    e[2 + c] = static_cast<double>((here >> (8 * c)) & 0xFF) - static_cast<double>((base >> (8 * c)) & 0xFF);
                ring.push_back(e);
            }
        }
        // A quadratic only where cloth surrounds the ball; beside a cushion,
        // where it would have to reach across the ball, a constant.
        int octants = 0;
        for (const auto& e : ring) {
            const double angle = std::atan2(e[1], e[0]);
            octants |= 1 << std::clamp(static_cast<int>(std::floor((angle + Pi) / (Pi / 4))), 0, 7);
        }
        const bool around = octants == 0xFF;
        const int terms = ring.empty() ? 0 : !around || ring.size() < 12 ? 1 : ring.size() >= 40 ? 6 : 3;
        if (terms > 0) {
            std::vector<double> ata(static_cast<size_t>(terms) * terms, 0.0);
            std::vector<double> atb[3] = {std::vector<double>(terms, 0.0), std::vector<double>(terms, 0.0),
                                          std::vector<double>(terms, 0.0)};
            for (const auto& e : ring) {
                const double t[6] = {1, e[0], e[1], e[0] * e[0], e[0] * e[1], e[1] * e[1]};
                for (int i = 0; i < terms; ++i) {
                    for (int j = 0; j < terms; ++j) ata[i * terms + j] += t[i] * t[j];
                    for (int c = 0; c < 3; ++c) atb[c][i] += t[i] * e[2 + c];
                }
            }
            for (int c = 0; c < 3; ++c)
                if (!solve(ata, atb[c], terms, m.cloth[c])) return false;
            for (const auto& e : ring) {
                const double t[6] = {1, e[0], e[1], e[0] * e[0], e[0] * e[1], e[1] * e[1]};
                for (int c = 0; c < 3; ++c) {
                    double fit = 0;
                    for (int k = 0; k < terms; ++k) fit += m.cloth[c][k] * t[k];
                    m.spread[c] += (e[2 + c] - fit) * (e[2 + c] - fit);
                }
            }
            for (double& sp : m.spread) sp = std::sqrt(sp / static_cast<double>(ring.size()));
        }

        // Twice: the second time the rim pixels and the ball's colour beside
        // them are read about the first fit, not the rough circle.
        double weight = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // Each rim pixel's cover, and from it its distance from the edge.
            // Low-contrast pixels tell their cover less surely: they weigh less.
            struct Sample {
                double x, y, cover, weight;
            };
            std::vector<Sample> samples;
            const int reach = static_cast<int>(std::ceil(rr + 1));
            for (int v = icy - reach; v <= icy + reach; ++v) {
                for (int u = icx - reach; u <= icx + reach; ++u) {
                    const double d = std::hypot(u - m.x, v - m.y);
                    if (d < m.edge - 1.8 || d > m.edge + 0.8 || !a.contains(u, v) ||
                        !(meta_[static_cast<size_t>(v) * width_ + u] & Settled))
                        continue;
                    if (insideOther(f, u, v, 1.0) || !overCloth(f, m.x, m.y, m.edge, u, v, d)) continue;
                    double cloth[3], ball[3];
                    clothNear(m, u, v, cloth);
                    if (!ballColourNear(m, u, v, d, ball)) continue;
                    const uint32_t here = leadAt(u, v);
                    double ek = 0, kk = 0;
                    double e[3], k[3];
                    for (int c = 0; c < 3; ++c) {
                        e[c] = static_cast<double>((here >> (8 * c)) & 0xFF) - cloth[c];
                        k[c] = ball[c] - cloth[c];
                        ek += e[c] * k[c];
                        kk += k[c] * k[c];
                    }
                    if (kk < 24.0 * 24.0) continue;
                    const double cover = ek / kk;
                    if (cover < 0.04 || cover > 0.96) continue;
                    // Not a mix of the two (a stripe's border, a number, a touching ball): left out.
                    double off = 0;
                    for (int c = 0; c < 3; ++c) off = std::max(off, std::fabs(e[c] - cover * k[c]));
                    if (off > 0.12 * std::sqrt(kk) + 3.0) continue;
                    // Where the ball's colour still changes a pixel further in
                    // (its lit side, whose shading brightens inwards, or a
                    // highlight), the colour beside the rim pixel is less sure.
                    double further[3];
                    if (!ballColourNear(m, u, v, d, further, 2.35)) continue;
                    double change = 0;
                    for (int c = 0; c < 3; ++c) change = std::max(change, std::fabs(further[c] - ball[c]));
                    const double steady = change / (0.03 * std::sqrt(kk));
                    samples.push_back(Sample{static_cast<double>(u), static_cast<double>(v), cover,
                                             std::min(1.0, kk / (30.0 * 30.0)) / (1.0 + steady * steady)});
                }
            }
            if (samples.size() < 16) return false;
            const bool free = fixedEdge <= 0;
            const int unknowns = free ? 3 : 2;
            double cx = m.x, cy = m.y, edge = free ? m.edge : fixedEdge;
            std::vector<char> use(samples.size(), 1);
            for (int round = 0; round < 10; ++round) {
                double mm[3][3] = {}, g[3] = {};
                int n = 0;
                double sq = 0;
                weight = 0;
                std::vector<double> res(samples.size(), 0.0);
                for (size_t i = 0; i < samples.size(); ++i) {
                    const double dx = cx - samples[i].x, dy = cy - samples[i].y;
                    const double dist = std::hypot(dx, dy);
                    if (dist < 1e-9) return false;
                    res[i] = dist + samples[i].cover - edge;
                    if (!use[i]) continue;
                    const double j[3] = {dx / dist, dy / dist, -1.0};
                    const double w = samples[i].weight;
                    for (int p = 0; p < 3; ++p) {
                        for (int q = 0; q < 3; ++q) mm[p][q] += w * j[p] * j[q];
                        g[p] -= w * j[p] * res[i];
                    }
                    sq += res[i] * res[i];
                    weight += w;
                    ++n;
                }
                if (n < 16) return false;
                m.scatter = std::sqrt(sq / n);
                // Halfway, leave out what lies far from the circle so far.
                if (round == 5) {
                    const double limit = std::max(0.12, 3.0 * std::sqrt(sq / n));
                    for (size_t i = 0; i < samples.size(); ++i) use[i] = std::fabs(res[i]) <= limit ? 1 : 0;
                }
                std::vector<double> mat(static_cast<size_t>(unknowns) * unknowns), rhs(unknowns);
                for (int p = 0; p < unknowns; ++p) {
                    rhs[p] = g[p];
                    for (int q = 0; q < unknowns; ++q) mat[p * unknowns + q] = mm[p][q];
                }
                double delta[3] = {};
                if (!solve(mat, rhs, unknowns, delta)) return false;
                cx += delta[0];
                cy += delta[1];
                edge += delta[2];
            }
            if (std::hypot(cx - f.x, cy - f.y) > 1.0 || std::fabs(edge - rr) > 1.0) return false;
            m.x = cx;
            m.y = cy;
            m.edge = edge;
        }
        m.weight = weight;
        m.valid = true;
        return true;
    };
    // Where the fitted edge leaves a pixel's cover small (within 0.15 of a
    // pixel either side of E), the fit alone cannot tell, so the pixel's own
    // colour helps: how far it lies from the cloth towards the ball's colour,
    // against the cloth's own spread in that direction. The two readings are
    // weighed: drawn (its cover at least what the fit says and at least the
    // sixteenth a game's drawing gives its faintest rim pixels, within the
    // fit's few hundredths) against not drawn, each as likely as the fitted
    // edge makes it. Covers drawn in sixteenths end half a sixteenth inside
    // the fitted E, where the straight fade through their averages ends.
    constexpr double EdgeUncertainty = 0.04;
    constexpr double LeastCover = 1.0 / 16;
    auto rimPixel = [&](const Circle& f, const Rim& m, int u, int v) {
        const double d = std::hypot(u - m.x, v - m.y);
        const double cover = m.edge - d;
        if (cover >= 1.0) return true;
        if (cover <= -0.15) return false;
        // Beside a cushion or another ball the cloth model is no guide: where
        // the rim fades as the fit has it (its pixels lie within a tenth of a
        // pixel of the fitted rim), the fit decides; else the rim rule without
        // a fit, about the fitted circle where drawn covers end.
        if (!overCloth(f, m.x, m.y, m.edge, u, v, d))
            return m.scatter <= 0.1 ? cover > LeastCover / 2 : ballPixelAt(m.x, m.y, m.edge - LeastCover / 2, u, v);
        double cloth[3], ball[3];
        clothNear(m, u, v, cloth);
        if (!ballColourNear(m, u, v, d, ball)) return cover > 0;
        const uint32_t here = leadAt(u, v);
        double ek = 0, kk = 0, noise = 0, largest = 0;
        for (int c = 0; c < 3; ++c) {
            const double k = ball[c] - cloth[c];
            ek += (static_cast<double>((here >> (8 * c)) & 0xFF) - cloth[c]) * k;
            kk += k * k;
            noise += k * k * (m.spread[c] * m.spread[c] + 0.25);
            largest = std::max(largest, std::fabs(k));
        }
        if (kk <= 0) return cover > 0;
        if (cover >= 0.15) return cover * largest >= 0.5;
        const double contrast = std::sqrt(kk);
        const double along = ek / contrast;  // levels from the cloth towards the ball
        const double sigma = std::sqrt(noise / kk);
        // Drawn, it lies at least a least cover's worth towards the ball; how
        // much further, only as sure as the fitted edge and the sixteenths.
        const double drawnMean = std::max(cover, LeastCover) * contrast;
        const double below = std::clamp(cover - LeastCover, 0.0, LeastCover / 2 + EdgeUncertainty);
        const double drawnSigma = std::hypot(sigma, (along < drawnMean ? below : LeastCover / 2 + EdgeUncertainty) * contrast);
        const double prior = 0.5 * std::erfc(-(cover - LeastCover / 2) / (EdgeUncertainty * std::sqrt(2.0)));
        auto density = [](double x, double mean, double sd) {
            const double z = (x - mean) / sd;
            return std::exp(-0.5 * z * z) / sd;
        };
        return prior * density(along, drawnMean, drawnSigma) > (1 - prior) * density(along, 0.0, sigma);
    };

    // Every ball of a layout is drawn at the same size, so its rim fades out
    // at the same E: taken from all of them at once (the median, weighted by
    // what each fit rests on), each ball's centre is then fitted alone, which
    // a ball of little contrast on one side (a green ball's lit side) cannot
    // otherwise pin down.
    std::vector<Rim> rims(found.size());
    std::vector<std::pair<double, double>> edges;
    for (size_t i = 0; i < found.size(); ++i)
        if (refine(found[i], rims[i], 0.0)) edges.emplace_back(rims[i].edge, rims[i].weight);
    if (edges.size() >= 2) {
        std::sort(edges.begin(), edges.end());
        double total = 0;
        for (const auto& e : edges) total += e.second;
        double seen = 0, common = edges.back().first;
        for (const auto& e : edges) {
            seen += e.second;
            if (seen * 2 >= total) {
                common = e.first;
                break;
            }
        }
        for (size_t i = 0; i < found.size(); ++i) {
            Rim again;
            if (refine(found[i], again, common)) rims[i] = again;
        }
    }
    const int reach = static_cast<int>(std::ceil(r + 2.5));
    for (size_t i = 0; i < found.size(); ++i) {
        const Circle& f = found[i];
        const Rim& rim = rims[i];
        resting_.push_back(rim.valid ? RestingBall{rim.x, rim.y, rim.edge} : RestingBall{f.x, f.y, f.radius});
        const int icx = static_cast<int>(std::lround(f.x)), icy = static_cast<int>(std::lround(f.y));
        for (int v = icy - reach; v <= icy + reach; ++v) {
            for (int u = icx - reach; u <= icx + reach; ++u) {
                if (!a.contains(u, v)) continue;
                if (!(rim.valid ? rimPixel(f, rim, u, v) : ballPixel(f, u, v))) continue;
                uint8_t& m = meta_[static_cast<size_t>(v) * width_ + u];
                if (!(m & HeldBack)) {
                    m |= HeldBack;
                    ++heldBackInArea_;
                }
            }
        }
    }
}

// The colour under a resting ball: once a later capture shows something there
// that looks like cloth, that; else the smooth cloth, never the ball's colour.
// Of the cloth-like colours seen there (the latest capture's, and the others
// kept, as when a ball that rested long has left and something else has
// rolled over its place since), the one nearest the smooth cloth: a rim that
// brushed the place lies further from it than the cloth does.
uint32_t TableLearner::reconstructed(size_t p, int x, int y) const {
    const uint32_t lead = colourOf(cand_[p * Candidates]);
    const uint32_t model = cloth_.valid ? cloth_.at(x, y) : 0u;
    const uint8_t m = meta_[p];
    uint32_t best = 0;
    int bestDistance = tolerance_ + 1;
    auto consider = [&](uint32_t colour) {
        const int d = channelDistance(colour, model);
        if (colour != lead && d < bestDistance) {
            best = colour;
            bestDistance = d;
        }
    };
    if ((m & HasLast) != 0) consider(colourOf(cand_[p * Candidates + (m & LastSlotBits)]));
    for (int i = 1; i < Candidates; ++i)
        if (countOf(cand_[p * Candidates + i]) > 0) consider(colourOf(cand_[p * Candidates + i]));
    if (bestDistance <= tolerance_) return best;
    if (model != lead) return model;
    // The ball's own colour happens to be the cloth's here: one level off.
    return (model & 0xFF00u) == 0xFF00u ? model - 0x100u : model + 0x100u;
}

void TableLearner::analyse() const {
    if (analysed_) return;
    for (uint8_t& m : meta_) m = static_cast<uint8_t>(m & ~AnalysisBits);
    settledInArea_ = 0;
    heldBackInArea_ = 0;
    unseenInArea_ = 0;
    resting_.clear();
    cloth_ = Surface{};

    if (window_ >= MinCaptures) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t p = static_cast<size_t>(y) * width_ + x;
                if (seen_[p] < MinCaptures) {
                    if ((meta_[p] & WasHidden) && playing_.contains(x, y)) ++unseenInArea_;
                    continue;
                }
                if (isMajority(countOf(cand_[p * Candidates]), seen_[p])) meta_[p] |= Settled;
            }
        }
        fitCloth();
        findRestingBalls();
        for (int y = playing_.y0; y < playing_.y1; ++y) {
            for (int x = playing_.x0; x < playing_.x1; ++x) {
                const uint8_t m = meta_[static_cast<size_t>(y) * width_ + x];
                if ((m & Settled) && !(m & HeldBack)) ++settledInArea_;
                if ((m & HeldBack) && (m & WasHidden) && seen_[static_cast<size_t>(y) * width_ + x] < MinCaptures)
                    --unseenInArea_;
            }
        }
    }
    analysed_ = true;
}

double TableLearner::settledFraction() const {
    if (playing_.pixels() == 0) return 0.0;
    analyse();
    return static_cast<double>(settledInArea_) / static_cast<double>(playing_.pixels());
}

int TableLearner::restingBalls() const {
    analyse();
    return static_cast<int>(resting_.size());
}

std::vector<TableLearner::RestingBall> TableLearner::restingBallPlaces() const {
    analyse();
    return resting_;
}

// Pixels under resting balls count as known here: the cloth there is modelled.
// Pixels that windows above the game kept from view count as excused, up to
// half of the area: the fallback holds them until they are seen. 99.5% leaves
// room for a few stray pixels (a ball edge that changed mid-window) without
// waiting for every last one.
bool TableLearner::settled() const {
    if (playing_.pixels() == 0 || window_ < MinCaptures) return false;
    analyse();
    if (unseenInArea_ * 2 > playing_.pixels()) return false;
    return (settledInArea_ + heldBackInArea_ + unseenInArea_) * 1000 >= playing_.pixels() * SettledPerMille;
}

int TableLearner::unseenPixels() const {
    analyse();
    return static_cast<int>(unseenInArea_);
}

bool TableLearner::wouldSeeUnseen(const std::vector<WindowRect>& hidden) const {
    if (unseenPixels() == 0) return false;
    std::vector<uint8_t> row(static_cast<size_t>(width_), 0);
    for (int y = playing_.y0; y < playing_.y1; ++y) {
        const bool anyHidden = hiddenColumns(hidden, y, width_, row);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = playing_.x0; x < playing_.x1; ++x) {
            const size_t p = rowBase + x;
            if ((meta_[p] & WasHidden) && seen_[p] < MinCaptures && !(anyHidden && row[x])) return true;
        }
    }
    return false;
}

Image TableLearner::learnedPicture(const Image& fallback) const {
    analyse();
    Image out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        uint32_t* dst = out.row(y);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            const size_t p = rowBase + x;
            if (meta_[p] & HeldBack) {
                dst[x] = reconstructed(p, x, y);
            } else if (meta_[p] & Settled) {
                dst[x] = colourOf(cand_[p * Candidates]);
            } else {
                const int32_t c = fallback.pixelAt(x, y);
                dst[x] = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
            }
        }
    }
    return out;
}

size_t TableLearner::memoryBytes() const {
    return sizeof(*this) + cand_.capacity() * sizeof(uint32_t) + meta_.capacity() * sizeof(uint8_t) +
           seen_.capacity() * sizeof(uint8_t);
}

// --- saved form -----------------------------------------------------------------

std::vector<uint8_t> TableLearner::serialize() const {
    std::vector<uint8_t> out;
    const size_t pixels = static_cast<size_t>(width_) * height_;
    out.reserve(HeaderBytes + 5 * pixels + TrailerBytes);
    for (uint8_t b : Magic) out.push_back(b);
    put16(out, FormatVersion);
    out.push_back(static_cast<uint8_t>(kind_));
    out.push_back(0);
    put16(out, static_cast<uint16_t>(width_));
    put16(out, static_cast<uint16_t>(height_));
    put32(out, static_cast<uint32_t>(window_));
    put32(out, static_cast<uint32_t>(accepted_));
    // Written in place: a push per byte costs more than the rest of the save.
    size_t at = out.size();
    out.resize(at + 4 * pixels);
    for (size_t p = 0; p < pixels; ++p, at += 4) {
        const uint32_t v = cand_[p * Candidates];
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
        out[at + 2] = static_cast<uint8_t>(v >> 16);
        out[at + 3] = static_cast<uint8_t>(v >> 24);
    }
    out.insert(out.end(), seen_.begin(), seen_.end());
    put32(out, crc32Ieee(out.data(), out.size()));
    return out;
}

bool TableLearner::deserialize(const uint8_t* data, size_t size, TableLearner& out, std::string& error) {
    if (data == nullptr || size < HeaderBytes + TrailerBytes) {
        error = "learned table: record too short";
        return false;
    }
    if (std::memcmp(data, Magic, 4) != 0) {
        error = "learned table: not a learned-table record";
        return false;
    }
    const uint16_t version = get16(data + 4);
    if (version != FormatVersion && version != FirstFormatVersion) {
        error = "learned table: unknown version";
        return false;
    }
    if (data[6] != out.kind_ || out.kind_ == KindNone) {
        error = "learned table: saved for another table kind";
        return false;
    }
    if (get16(data + 8) != out.width_ || get16(data + 10) != out.height_) {
        error = "learned table: saved for another picture size";
        return false;
    }
    const size_t pixels = static_cast<size_t>(out.width_) * out.height_;
    const size_t perPixel = version == FirstFormatVersion ? 4 : 5;
    if (size != HeaderBytes + perPixel * pixels + TrailerBytes) {
        error = "learned table: wrong length (truncated?)";
        return false;
    }
    if (crc32Ieee(data, size - TrailerBytes) != get32(data + size - TrailerBytes)) {
        error = "learned table: checksum mismatch";
        return false;
    }
    const uint32_t window = get32(data + 12);
    const uint32_t accepted = get32(data + 16);
    if (data[7] != 0 || window >= static_cast<uint32_t>(WindowCap) || accepted < window ||
        accepted > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        error = "learned table: inconsistent counts";
        return false;
    }
    const uint8_t* body = data + HeaderBytes;
    // The first version kept no per-pixel sight: every capture saw every pixel.
    const uint8_t* seen = version == FirstFormatVersion ? nullptr : body + 4 * pixels;
    auto seenOf = [&](size_t p) { return seen != nullptr ? static_cast<uint32_t>(seen[p]) : window; };
    for (size_t p = 0; p < pixels; ++p) {
        if (seenOf(p) > window) {
            error = "learned table: a pixel seen more often than the captures";
            return false;
        }
        if (static_cast<uint32_t>(countOf(get32(body + 4 * p))) > seenOf(p)) {
            error = "learned table: a pixel count exceeds the captures";
            return false;
        }
    }

    for (size_t p = 0; p < pixels; ++p) {
        uint32_t* slot = &out.cand_[p * Candidates];
        slot[0] = get32(body + 4 * p);
        for (int i = 1; i < Candidates; ++i) slot[i] = 0;
        out.seen_[p] = static_cast<uint8_t>(seenOf(p));
    }
    // The next capture is a new session's first look: always counted. What was
    // seen too rarely can only have been kept from view.
    for (size_t p = 0; p < pixels; ++p) out.meta_[p] = out.seen_[p] < MinCaptures ? WasHidden : uint8_t{0};
    out.window_ = static_cast<int>(window);
    out.accepted_ = static_cast<int>(accepted);
    out.analysed_ = false;
    error.clear();
    return true;
}

}  // namespace velmora
