// What the screen shows beneath the overlay's marks, known without waiting for
// the window beneath to repaint. No window code: the overlay window keeps one
// entry per overlay pixel and calls these around its paints and captures.
//
// Right before marks reach the screen, recordBeneath() keeps what the screen
// shows under each of them and in a ring around them. A later capture that
// shows the marks gets the kept pixels back from restoreBeneath(), but only
// where the visible pixels around each mark (its witnesses) still equal what
// was kept with it: a ball, cue stick or aiming line that moved under a mark
// changes some of them. When any mark pixel cannot be vouched for, nothing is
// restored and the overlay takes the slow, exact path (its marks off the
// screen, a wait for the window beneath to repaint, a fresh copy).
//
// A shown pixel at which the capture holds a colour the overlay never put on
// the screen there (no mark's painted at that pixel, nor the key's or the
// sentinel's of its slow read) shows no mark of ours (the program runs on 32-bit displays only, where the
// marks' colours reach the screen exactly): the window beneath has repainted
// it, and the capture is right there as it stands. This is what a shot leaves behind: the last
// aim's marks cleared, the game repainted where they were, the balls moved.
//
// A witness vouches for a mark pixel only when it was kept no later than that
// pixel: "unchanged since it was kept" then covers the whole time the mark
// pixel has been hidden. So a paint keeps anew no pixel around a mark already
// shown, and where a pixel is kept anew with another colour than before (by
// a read of a box beside a mark, seen clean), the marks around it lose what
// was kept under them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/box.h"
#include "platform/overlay_copies.h"

namespace velmora {

// Pixels around a mark that are kept with it, and the neighbourhood (a square
// of this radius) whose witnesses vouch for it.
constexpr int BeneathRing = 2;
// Witnesses needed by each mark pixel.
constexpr int BeneathWitnesses = 2;

// Per overlay pixel, rows of `width`. Colours are 0x00RRGGBB; the top byte of
// screen pixels is ignored.
struct BeneathLayers {
    int width = 0, height = 0;
    const uint32_t* surface = nullptr;  // what the overlay draws; `key` where nothing
    uint32_t key = 0;
    uint8_t* shown = nullptr;     // 1: a mark has been put on the screen here since it was last seen without one
    uint32_t* beneath = nullptr;  // the screen here when kept
    uint32_t* stamp = nullptr;    // which recording kept it, counting up from 1; 0: nothing kept
    // Every colour the overlay may put on the screen: its marks', the key, the
    // sentinel of its slow read.
    const uint32_t* ours = nullptr;
    int oursCount = 0;
    // When given: per pixel, the colours actually painted there, which alone
    // count as ours at that pixel (a white game pixel is not a mark where no
    // white mark was painted).
    const MarkColours* colours = nullptr;
};

namespace beneath_detail {

inline bool isOurs(const BeneathLayers& l, size_t i, uint32_t colour) {
    if (l.colours) return l.colours->shows(i, colour);
    colour &= 0x00FFFFFFu;
    for (int i = 0; i < l.oursCount; ++i)
        if ((l.ours[i] & 0x00FFFFFFu) == colour) return true;
    return false;
}

inline bool isMark(const BeneathLayers& l, int x, int y) {
    return (l.surface[static_cast<size_t>(y) * l.width + x] & 0x00FFFFFFu) != (l.key & 0x00FFFFFFu);
}

// Whether a pixel within BeneathRing of (x, y) (itself included) passes `test`.
template <typename Test>
bool anyNear(const BeneathLayers& l, int x, int y, Test&& test) {
    const int y0 = std::max(0, y - BeneathRing), y1 = std::min(l.height - 1, y + BeneathRing);
    const int x0 = std::max(0, x - BeneathRing), x1 = std::min(l.width - 1, x + BeneathRing);
    for (int v = y0; v <= y1; ++v)
        for (int u = x0; u <= x1; ++u)
            if (test(u, v)) return true;
    return false;
}

// Drops what was kept under the shown pixels around (x, y) kept before `stamp`.
inline void forgetAround(const BeneathLayers& l, int x, int y, uint32_t stamp) {
    const int y0 = std::max(0, y - BeneathRing), y1 = std::min(l.height - 1, y + BeneathRing);
    const int x0 = std::max(0, x - BeneathRing), x1 = std::min(l.width - 1, x + BeneathRing);
    for (int v = y0; v <= y1; ++v)
        for (int u = x0; u <= x1; ++u) {
            const size_t j = static_cast<size_t>(v) * l.width + u;
            if (l.shown[j] && l.stamp[j] < stamp) l.stamp[j] = 0;
        }
}

// The first x in [from, to) at which `row` (one row of BeneathLayers::shown)
// is set, or `to`: unset runs are passed over eight pixels at a time.
inline int nextShown(const uint8_t* row, int from, int to) {
    int x = from;
    for (; x + 32 <= to; x += 32) {
        uint64_t words[4];
        std::memcpy(words, row + x, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
    }
    for (; x + 8 <= to; x += 8) {
        uint64_t word = 0;
        std::memcpy(&word, row + x, sizeof word);
        if (word != 0) break;
    }
    while (x < to && row[x] == 0) ++x;
    return x;
}

inline Box clip(const BeneathLayers& l, Box b) {
    b.left = std::max(b.left, 0);
    b.top = std::max(b.top, 0);
    b.right = std::min(b.right, l.width);
    b.bottom = std::min(b.bottom, l.height);
    return b;
}

}  // namespace beneath_detail

// Called right before the surface's pixels in `box` (overlay pixels) are put
// on the screen. `screen` holds what the screen showed in `box` at `stamp`,
// which counts up as time goes (its top-left pixel first, rows of `stride`),
// or is null when that is not known. For every pixel that the surface marks
// and the screen does not show a mark at (not `shown`), the screen's pixel is
// kept with `stamp`; so is every other pixel within the ring of a mark, unless
// it has been kept before and still vouches for a mark pixel shown near it.
// Pixels already shown keep what was kept when they were first covered, and
// no record is replaced by an older one. Then every mark pixel in `box` is
// shown.
// `fresh` says the screen is known to show no mark anywhere in `box` (it was
// just seen clean): then every pixel not shown is kept anew. Without `screen`,
// mark pixels are shown with nothing kept (stamp 0).
inline void recordBeneath(const BeneathLayers& l, Box box, const uint32_t* screen, int stride, uint32_t stamp,
                          bool fresh = false) {
    using namespace beneath_detail;
    const Box b = clip(l, box);
    if (b.right <= b.left || b.bottom <= b.top) return;
    const size_t w = static_cast<size_t>(l.width);
    if (screen) {
        // Which pixels of b lie within the ring of a mark: marked from each
        // mark (they are thin lines), not searched for from each pixel.
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        std::vector<uint8_t> ringed(static_cast<size_t>(bw) * bh, 0);
        const Box around = clip(l, {b.left - BeneathRing, b.top - BeneathRing, b.right + BeneathRing,
                                           b.bottom + BeneathRing});
        for (int y = around.top; y < around.bottom; ++y)
            for (int x = around.left; x < around.right; ++x) {
                if (!isMark(l, x, y)) continue;
                const int v0 = std::max(b.top, y - BeneathRing), v1 = std::min(b.bottom - 1, y + BeneathRing);
                const int u0 = std::max(b.left, x - BeneathRing), u1 = std::min(b.right - 1, x + BeneathRing);
                for (int v = v0; v <= v1; ++v)
                    for (int u = u0; u <= u1; ++u) ringed[static_cast<size_t>(v - b.top) * bw + (u - b.left)] = 1;
            }
        const auto shownAt = [&](int u, int v) { return l.shown[static_cast<size_t>(v) * w + u] != 0; };
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (l.shown[i] || !ringed[static_cast<size_t>(y - b.top) * bw + (x - b.left)]) continue;
                // A later record than this read's stays: it is nearer the time
                // the mark goes on the screen.
                if (l.stamp[i] > stamp) continue;
                if (!(fresh || l.stamp[i] == 0 || isMark(l, x, y) || !anyNear(l, x, y, shownAt))) continue;
                const uint32_t value =
                    screen[static_cast<size_t>(y - box.top) * stride + (x - box.left)] & 0x00FFFFFFu;
                // A witness seen changed: the shown pixels it vouched for can no
                // longer be vouched for (the new record would hide the change).
                if (l.stamp[i] != 0 && l.beneath[i] != value) forgetAround(l, x, y, stamp);
                l.beneath[i] = value;
                l.stamp[i] = stamp;
            }
    }
    // After the pass above, so that it saw what was shown before.
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (l.shown[i] || !isMark(l, x, y)) continue;
            l.shown[i] = 1;
            if (!screen) l.stamp[i] = 0;
        }
}

// `capture` holds the screen in `box` (overlay pixels; its top-left pixel
// first, rows of `stride`), marks and all. Shown pixels at which it holds a
// colour not of ours are left as they are. When every other shown pixel in
// `box` has been kept and has at least BeneathWitnesses witnesses in `box`
// (kept pixels not shown, within BeneathRing), none kept later than it, and
// every witness still shows what was kept, the kept pixels replace those shown
// ones and the result is how many were put in (0: none to put in). Otherwise
// `capture` is left as it was and the result is -1. `marks`, when given,
// holds every pixel of `box` at which a mark of ours may show (the owner knows
// where its marks reached the screen): only those are looked at.
inline int restoreBeneath(const BeneathLayers& l, Box box, uint32_t* capture, int stride,
                          Box marks = Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX}) {
    using namespace beneath_detail;
    const Box b = clip(l, box);
    // Where marks may show: witnesses count in all of b.
    const Box m = b.clippedTo(marks);
    if (m.empty()) return 0;
    const size_t w = static_cast<size_t>(l.width);
    const auto at = [&](int x, int y) -> uint32_t& {
        return capture[static_cast<size_t>(y - box.top) * stride + (x - box.left)];
    };
    // The shown pixels that hold a colour of ours: put in once every one of
    // them is vouched for. Few against the box: the marks are thin lines and
    // rings, and the rows between them are passed over a word at a time.
    std::vector<std::pair<int, int>> ours;
    // The witnesses of a mark pixel kept as of `own` in column u, rows v0 to
    // v1, or -1 when one of them has changed.
    const auto witnessesIn = [&](int u, int v0, int v1, uint32_t own) {
        if (u < b.left || u >= b.right) return 0;
        int found = 0;
        for (int v = v0; v <= v1; ++v) {
            const size_t j = static_cast<size_t>(v) * w + u;
            // Kept after it, a witness is blind to a change in between;
            // one it saw was caught when it was kept (forgetAround).
            // (stamp - 1 >= own: nothing kept, or kept after it.)
            if (l.shown[j] || l.stamp[j] - 1u >= own) continue;
            if ((at(u, v) & 0x00FFFFFFu) != l.beneath[j]) return -1;
            ++found;
        }
        return found;
    };
    int lastX = INT_MIN, lastY = INT_MIN, lastWitnesses = 0;
    uint32_t lastOwn = 0;
    for (int y = m.top; y < m.bottom; ++y) {
        const uint8_t* row = l.shown + static_cast<size_t>(y) * w;
        for (int x = nextShown(row, m.left, m.right); x < m.right; x = nextShown(row, x + 1, m.right)) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (!isOurs(l, i, at(x, y))) continue;
            const uint32_t own = l.stamp[i];
            if (own == 0) return -1;
            // The window of a mark pixel right after the last one looked at,
            // with the same stamp, is that one's moved a column: only the
            // column that leaves it and the one that comes in are read.
            const int v0 = std::max(b.top, y - BeneathRing), v1 = std::min(b.bottom - 1, y + BeneathRing);
            int witnesses = 0;
            if (x == lastX + 1 && y == lastY && own == lastOwn) {
                const int come = witnessesIn(x + BeneathRing, v0, v1, own);
                if (come < 0) return -1;
                witnesses = lastWitnesses - witnessesIn(x - 1 - BeneathRing, v0, v1, own) + come;
            } else {
                for (int u = x - BeneathRing; u <= x + BeneathRing; ++u) {
                    const int found = witnessesIn(u, v0, v1, own);
                    if (found < 0) return -1;
                    witnesses += found;
                }
            }
            lastX = x;
            lastY = y;
            lastOwn = own;
            lastWitnesses = witnesses;
            if (witnesses < BeneathWitnesses) return -1;
            ours.emplace_back(x, y);
        }
    }
    // Witnesses are never shown pixels: none of them changes below.
    for (const auto& [x, y] : ours)
        at(x, y) = (at(x, y) & 0xFF000000u) | l.beneath[static_cast<size_t>(y) * w + x];
    return static_cast<int>(ours.size());
}

// `capture` holds the screen in `box` as restoreBeneath takes it, before any
// kept pixel is put in; `marks` as there. A pixel at which the screen may show
// a mark of ours (`colours`), where the surface has no mark now and the
// capture holds a colour never painted there, shows the window beneath again:
// it repainted that pixel, and nothing of ours comes back there unless a mark
// is painted anew. Such a pixel is forgotten: its colours dropped, no longer
// shown, nothing kept for it (it is kept afresh when a mark comes near it).
// Without this a pixel would leave the mask only through a take-off of the
// marks over it, and the mask would come to hold every pixel any mark of the
// session ever reached; a take-off paints the sentinel at every masked pixel
// of its box, which then makes of the overlay a lace of tens of thousands of
// pieces (under Wine the window's shape, one rectangle per piece, then
// overflows the X request that sets it, and the connection dies).
// The result is how many pixels were forgotten. Not while the sentinel of a
// take-off is on its way to the screen: a pixel that does not show it yet
// must stay in the mask until it has shown it and lost it again.
inline int forgetRepainted(const BeneathLayers& l, MarkColours& colours, Box box, const uint32_t* capture,
                           int stride, Box marks = Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX}) {
    using namespace beneath_detail;
    const Box m = clip(l, box).clippedTo(marks);
    if (m.empty()) return 0;
    const size_t w = static_cast<size_t>(l.width);
    int forgotten = 0;
    for (int y = m.top; y < m.bottom; ++y)
        for (int x = m.left; x < m.right; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (!colours.any(i) || isMark(l, x, y)) continue;
            if (colours.shows(i, capture[static_cast<size_t>(y - box.top) * stride + (x - box.left)])) continue;
            colours.forget(i);
            l.shown[i] = 0;
            l.stamp[i] = 0;
            ++forgotten;
        }
    return forgotten;
}

// What restoreBeneath reads of the layers for one box and its marks' bounds,
// kept between captures while the layers stay as they are: each shown pixel
// with its stamp and how many witnesses it has, and every pixel that
// witnesses one of them. A capture then looks at each of these once, where
// restoreBeneath looks at the whole neighbourhood of every mark pixel that
// shows: the marks of a whole-table aim are thousands of pixels, each with a
// 5 x 5 neighbourhood mostly shared with the next. Reading the layers costs
// more than one restoreBeneath, so restore() reads them for the second
// capture of the same box with the layers unchanged (aim after aim at the
// same marks), not for the first (the one after a shot, whose marks are gone
// from the screen and cost restoreBeneath little). The owner forgets the
// index whenever it changes the layers (recordBeneath, a fill); the colours
// the screen may show (BeneathLayers::colours) are read at each capture and
// may change in between.
class BeneathIndex {
public:
    // Whether it holds the layers as read for (box, marks) (both clipped as
    // restoreBeneath clips them).
    bool holds(const BeneathLayers& l, Box box, Box marks) const {
        const Box b = beneath_detail::clip(l, box);
        return built_ && sameBox(b, b_) && sameBox(markBox(b, marks), m_) && width_ == l.width && height_ == l.height;
    }
    void forget() {
        built_ = false;
        readOnce_ = false;
        tooMany_ = false;
    }
    // At most this many shown pixels and witnesses are indexed: the marks of
    // an aim with every whole-table choice on are some 3,000 pixels with
    // some 4.4 witnesses each (beneath_bench's table: 2,661 and 11,711).
    // More (marks of many aims shown and not seen without them since) are
    // read by restoreBeneath, as before.
    static constexpr size_t MostMarks = 6144, MostWitnesses = 5 * MostMarks;
    // Room for layers of `pixels` pixels and for the most the index holds,
    // taken at once rather than at the first capture that reads through it.
    void reserve(size_t pixels) {
        if (seen_.size() != pixels) seen_.assign(pixels, 0);
        marks_.reserve(MostMarks);
        witnesses_.reserve(MostWitnesses);
        ours_.reserve(MostMarks);
        oursStamp_.reserve(MostMarks);
    }

    // restoreBeneath(l, box, capture, stride, marks).
    int restore(const BeneathLayers& l, Box box, uint32_t* capture, int stride,
                Box marks = Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX}) {
        if (!holds(l, box, marks)) {
            const Box b = beneath_detail::clip(l, box);
            const bool again = readOnce_ && sameBox(b, onceB_) && sameBox(markBox(b, marks), onceM_);
            if (!again || tooMany_) {
                readOnce_ = true;
                onceB_ = b;
                onceM_ = markBox(b, marks);
                return restoreBeneath(l, box, capture, stride, marks);
            }
            if (!build(l, box, marks)) {
                tooMany_ = true;
                return restoreBeneath(l, box, capture, stride, marks);
            }
        }
        return restoreBuilt(l, box, capture, stride);
    }

    // Read the layers for (box, marks).
    // Read the layers for (box, marks); false, and nothing held, when they
    // have more than the index holds.
    bool build(const BeneathLayers& l, Box box, Box marks = Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX}) {
        using namespace beneath_detail;
        built_ = true;
        width_ = l.width;
        height_ = l.height;
        b_ = clip(l, box);
        m_ = markBox(b_, marks);
        marks_.clear();
        witnesses_.clear();
        const size_t size = static_cast<size_t>(l.width) * l.height;
        reserve(size);
        if (m_.right <= m_.left || m_.bottom <= m_.top) return true;
        const size_t w = static_cast<size_t>(l.width);
        // Counted first, a word at a time: too many are told from the count
        // alone, without reading their neighbourhoods.
        size_t shownCount = 0;
        for (int y = m_.top; y < m_.bottom && shownCount <= MostMarks; ++y) {
            const uint8_t* row = l.shown + static_cast<size_t>(y) * w;
            for (int x = nextShown(row, m_.left, m_.right); x < m_.right; x = nextShown(row, x + 1, m_.right))
                ++shownCount;
        }
        if (shownCount > MostMarks) built_ = false;
        for (int y = m_.top; y < m_.bottom && built_; ++y) {
            const uint8_t* row = l.shown + static_cast<size_t>(y) * w;
            for (int x = nextShown(row, m_.left, m_.right); x < m_.right; x = nextShown(row, x + 1, m_.right)) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (marks_.size() == MostMarks || witnesses_.size() + 25 > MostWitnesses) {
                    built_ = false;
                    break;
                }
                const uint32_t own = l.stamp[i];
                const int v0 = std::max(b_.top, y - BeneathRing), v1 = std::min(b_.bottom - 1, y + BeneathRing);
                const int u0 = std::max(b_.left, x - BeneathRing), u1 = std::min(b_.right - 1, x + BeneathRing);
                int count = 0;
                for (int v = v0; v <= v1; ++v)
                    for (int u = u0; u <= u1; ++u) {
                        const size_t j = static_cast<size_t>(v) * w + u;
                        if (l.shown[j] || l.stamp[j] == 0) continue;
                        if (l.stamp[j] <= own) ++count;
                        if (!seen_[j]) {
                            seen_[j] = 1;
                            witnesses_.push_back(
                                Witness{l.beneath[j], l.stamp[j], static_cast<uint16_t>(u), static_cast<uint16_t>(v)});
                        }
                    }
                marks_.push_back(Mark{static_cast<uint32_t>(i), own, l.beneath[i], static_cast<uint16_t>(x),
                                      static_cast<uint16_t>(y), static_cast<uint8_t>(count)});
            }
        }
        for (const Witness& wi : witnesses_) seen_[static_cast<size_t>(wi.y) * w + wi.x] = 0;
        if (!built_) {
            marks_.clear();
            witnesses_.clear();
        }
        return built_;
    }

    // restoreBeneath(l, box, capture, stride, marks) for the (box, marks) it
    // was built for, `capture` holding the screen in that box; the layers
    // must be those it was built from.
    int restoreBuilt(const BeneathLayers& l, Box box, uint32_t* capture, int stride) {
        using namespace beneath_detail;
        if (m_.right <= m_.left || m_.bottom <= m_.top) return 0;
        const auto at = [&](int x, int y) -> uint32_t& {
            return capture[static_cast<size_t>(y - box.top) * stride + (x - box.left)];
        };
        // The mark pixels showing a colour of ours; each needs a stamp and
        // enough witnesses (counted as of its own stamp).
        // What a capture reads lies in these lists, in order (their pixels
        // are scattered over the layers, each a cache line of its own).
        ours_.clear();
        oursStamp_.assign(marks_.size(), 0);
        int result = 0;
        for (size_t k = 0; k < marks_.size(); ++k) {
            const Mark& mk = marks_[k];
            if (!isOurs(l, mk.index, at(mk.x, mk.y))) continue;
            if (mk.own == 0 || mk.witnesses < BeneathWitnesses) {
                result = -1;
                break;
            }
            oursStamp_[k] = mk.own;
            ours_.push_back(k);
        }
        // A witness that shows something else than was kept refuses the
        // capture when it vouches for one of those (kept no later than it).
        for (size_t k = 0; result == 0 && k < witnesses_.size(); ++k) {
            const Witness& wi = witnesses_[k];
            if (((at(wi.x, wi.y) ^ wi.beneath) & 0x00FFFFFFu) == 0) continue;
            // The mark pixels around it, row by row (the list is in row order).
            for (int v = wi.y - BeneathRing; v <= wi.y + BeneathRing && result == 0; ++v) {
                const auto from = std::lower_bound(marks_.begin(), marks_.end(), std::make_pair(v, wi.x - BeneathRing),
                                                   [](const Mark& mk, const std::pair<int, int>& p) {
                                                       return mk.y < p.first || (mk.y == p.first && mk.x < p.second);
                                                   });
                for (auto it = from; it != marks_.end() && it->y == v && it->x <= wi.x + BeneathRing; ++it)
                    if (oursStamp_[static_cast<size_t>(it - marks_.begin())] >= wi.stamp) {
                        result = -1;
                        break;
                    }
            }
        }
        if (result < 0) return -1;
        for (const size_t k : ours_) {
            const Mark& mk = marks_[k];
            uint32_t& p = at(mk.x, mk.y);
            p = (p & 0xFF000000u) | mk.beneath;
        }
        return static_cast<int>(ours_.size());
    }

private:
    // A shown pixel: where, its stamp and what was kept under it, and its
    // witnesses as of that stamp.
    struct Mark {
        uint32_t index, own, beneath;
        uint16_t x, y;
        uint8_t witnesses;
    };
    // A pixel that witnesses a shown one: what was kept there and when.
    struct Witness {
        uint32_t beneath, stamp;
        uint16_t x, y;
    };
    static bool sameBox(const Box& a, const Box& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    static Box markBox(const Box& b, const Box& marks) { return b.clippedTo(marks); }
    bool built_ = false;
    int width_ = 0, height_ = 0;
    Box b_{}, m_{};
    // The box and marks' bounds of a first capture since the layers changed.
    bool readOnce_ = false, tooMany_ = false;
    Box onceB_{}, onceM_{};
    std::vector<Mark> marks_;
    std::vector<Witness> witnesses_;
    // Of a capture: the marks that show a colour of ours, and per mark its
    // stamp when it does (0: it does not).
    std::vector<size_t> ours_;
    std::vector<uint32_t> oursStamp_;
    // Per layer pixel, zero between builds: a witness already listed.
    std::vector<uint8_t> seen_;
};

}  // namespace velmora
