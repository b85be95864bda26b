// Counting captures into the per-pixel frequency summary: new moments only,
// hidden parts left out, counts halved as the window fills.
#include "vision/learner/capture_counts.h"

#include <limits>
#include <utility>

namespace velmora::learner {

bool hiddenColumns(const std::vector<Box>& hidden, int y, int w, std::vector<uint8_t>& row) {
    bool any = false;
    for (const Box& r : hidden) {
        if (y < r.top || y >= r.bottom) continue;
        const int a = std::max(0, r.left), b = std::min(w, r.right);
        if (a >= b) continue;
        if (!any) std::fill(row.begin(), row.end(), uint8_t{0});
        any = true;
        std::fill(row.begin() + a, row.begin() + b, uint8_t{1});
    }
    return any;
}

CaptureCounts::CaptureCounts(int width, int height) : width_(width), height_(height) {
    const size_t n = static_cast<size_t>(width) * height;
    cand_.assign(n * Candidates, 0);
    seen_.assign(n, 0);
    state_.assign(n, 0);
}

// Whether the capture differs from the previous counted one in enough of the
// compared area (the playing area) to be a new moment. The window around the
// table (chat, timers, avatars) changes on its own and would make a paused
// table look like a stream of new moments. One ball moving by its own width
// changes about 2 pi R^2 pixels, 0.23% of the smallest playing area. Hidden
// pixels are not compared.
bool CaptureCounts::showsNewMoment(const Image& capture, int w, int h, const std::vector<uint8_t>& hiddenRow,
                                   const std::vector<Box>& hidden, const Box& compared) const {
    const long long needed = std::max<long long>(1, (compared.pixels() * SameMomentPerMille + 999) / 1000);
    long long changed = 0;
    const int x1 = std::min(compared.right, w);
    const int y1 = std::min(compared.bottom, h);
    std::vector<uint8_t> row = hiddenRow;
    for (int y = compared.top; y < y1; ++y) {
        const bool anyHidden = hiddenColumns(hidden, y, w, row);
        const uint32_t* src = capture.row(y);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = compared.left; x < x1; ++x) {
            if (anyHidden && row[x]) continue;
            const size_t p = rowBase + x;
            const uint8_t m = state_[p];
            const bool same = (m & HasLast) != 0 && colourOf(cand_[p * Candidates + (m & LastSlotBits)]) == (src[x] & ColourMask);
            if (!same && ++changed >= needed) return true;
        }
    }
    return false;
}

void CaptureCounts::halve() {
    for (uint32_t& word : cand_) word = colourOf(word) | (static_cast<uint32_t>(countOf(word) >> 1) << CountShift);
    for (uint8_t& n : seen_) n = static_cast<uint8_t>(n >> 1);
    window_ >>= 1;
}

bool CaptureCounts::add(const Image& capture, const std::vector<Box>& hidden, const Box& compared) {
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
    if (accepted_ > 0 && !showsNewMoment(capture, w, h, row, hidden, compared)) return false;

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
                state_[p] |= WasHidden;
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
            state_[p] = static_cast<uint8_t>((state_[p] & ~(LastSlotBits | HasLast)) | hit | HasLast);
        }
    }
    ++window_;
    if (accepted_ < std::numeric_limits<int>::max()) ++accepted_;
    // Counts stay below 64, so a byte holds them; halving keeps each pixel's
    // shares while letting newer moments outweigh old ones.
    if (window_ >= WindowCap) halve();
    return true;
}

bool CaptureCounts::wouldSeeUnseen(const std::vector<Box>& hidden, const Box& area) const {
    std::vector<uint8_t> row(static_cast<size_t>(width_), 0);
    for (int y = area.top; y < area.bottom; ++y) {
        const bool anyHidden = hiddenColumns(hidden, y, width_, row);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = area.left; x < area.right; ++x) {
            const size_t p = rowBase + x;
            if (unseen(p) && !(anyHidden && row[x])) return true;
        }
    }
    return false;
}

size_t CaptureCounts::heapBytes() const {
    return cand_.capacity() * sizeof(uint32_t) + state_.capacity() * sizeof(uint8_t) + seen_.capacity() * sizeof(uint8_t);
}

}  // namespace velmora::learner
