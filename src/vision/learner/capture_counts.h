// The counting and settling of captures: per pixel a small frequency summary
// of the colours the captures showed, which capture showed what last, and
// whether the pixel's leading colour has won enough of them to be trusted.
//
// This is the learner's whole state; everything else it knows (the cloth,
// the resting balls) is worked out from it again after each counted capture.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace velmora::learner {

// Colours kept per pixel.
constexpr int Candidates = 3;
// When this many captures are counted, all counts and the window are halved.
constexpr int WindowCap = 64;
// No pixel is trusted before this many distinct moments have seen it.
constexpr int MinCaptures = 8;
// A pixel settles when its leading colour was seen in at least 3/5 of the
// counted captures that saw it.
constexpr int MajorityNum = 3;
constexpr int MajorityDen = 5;
// A capture changing fewer than 1/1000 of the compared pixels against the
// previous counted capture shows the same moment.
constexpr int SameMomentPerMille = 1;

// A candidate word: colour in the low 24 bits, count in the top 8.
constexpr uint32_t ColourMask = 0x00FFFFFFu;
constexpr int CountShift = 24;
constexpr uint32_t CountOne = 1u << CountShift;
inline uint32_t colourOf(uint32_t word) { return word & ColourMask; }
inline int countOf(uint32_t word) { return static_cast<int>(word >> CountShift); }

inline bool isMajority(int count, int window) { return count * MajorityDen >= window * MajorityNum; }

// Largest per-channel difference of two colours.
inline int channelDistance(uint32_t a, uint32_t b) {
    const int dr = std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
    const int dg = std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF));
    const int db = std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
    return std::max({dr, dg, db});
}

// Marks, for row y, the columns [0, w) that a hidden rectangle covers; false
// when none covers any of the row (and then leaves `row` as it was).
bool hiddenColumns(const std::vector<Box>& hidden, int y, int w, std::vector<uint8_t>& row);

class CaptureCounts {
public:
    CaptureCounts() = default;
    CaptureCounts(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Counted captures behind the current counts, and since the counts began.
    int window() const { return window_; }
    int accepted() const { return accepted_; }

    // Counts a capture (origin at the reference's top-left corner) except the
    // pixels inside `hidden`; whether it shows a new moment is judged inside
    // `compared` alone. False when it is not counted: the same moment as the
    // previous counted capture, or nothing of the reference in view.
    bool add(const Image& capture, const std::vector<Box>& hidden, const Box& compared);

    // Pixel p (y * width + x): its candidates in descending order of count,
    // the leading one's word and colour, and the captures that saw it.
    const uint32_t* candidates(size_t p) const { return &cand_[p * Candidates]; }
    uint32_t leadWord(size_t p) const { return cand_[p * Candidates]; }
    uint32_t lead(size_t p) const { return colourOf(cand_[p * Candidates]); }
    int seen(size_t p) const { return seen_[p]; }
    // Every pixel's sightings, row after row.
    const uint8_t* seenData() const { return seen_.data(); }
    // Which candidate holds the colour of the last counted capture that saw
    // the pixel; -1 when none did since the counts began or were loaded.
    int lastSlot(size_t p) const { return (state_[p] & HasLast) != 0 ? state_[p] & LastSlotBits : -1; }
    // The leading colour is trusted: enough captures saw the pixel, and most
    // of them showed it. (A pixel is never seen more often than the window.)
    bool settled(size_t p) const { return settles(cand_[p * Candidates], seen_[p]); }
    static bool settles(uint32_t leadWord, int seen) { return seen >= MinCaptures && isMajority(countOf(leadWord), seen); }
    // Windows above the game kept the pixel from view (or a loaded model saw
    // it too rarely), and it has not been seen often enough since.
    bool unseen(size_t p) const { return (state_[p] & WasHidden) != 0 && seen_[p] < MinCaptures; }
    // Whether a capture with these windows above the game would show some
    // unseen pixel of the area.
    bool wouldSeeUnseen(const std::vector<Box>& hidden, const Box& area) const;

    // Heap bytes held: fixed by the size, whatever the captures.
    size_t heapBytes() const;

    // Loading a saved model: the counts behind it, then each pixel's leading
    // word and sightings. The next capture is then always counted, and what
    // was seen too rarely can only have been kept from view.
    void restoreWindow(int window, int accepted) {
        window_ = window;
        accepted_ = accepted;
    }
    void restorePixel(size_t p, uint32_t leadWord, uint8_t seen) {
        uint32_t* slot = &cand_[p * Candidates];
        slot[0] = leadWord;
        for (int i = 1; i < Candidates; ++i) slot[i] = 0;
        seen_[p] = seen;
        state_[p] = seen < MinCaptures ? WasHidden : uint8_t{0};
    }

private:
    static constexpr uint8_t LastSlotBits = 0x03;
    static constexpr uint8_t HasLast = 0x04;
    static constexpr uint8_t WasHidden = 0x08;

    bool showsNewMoment(const Image& capture, int w, int h, const std::vector<uint8_t>& hiddenRow,
                        const std::vector<Box>& hidden, const Box& compared) const;
    void halve();

    int width_ = 0;
    int height_ = 0;
    // Per pixel, Candidates words, kept in descending order of count, so the
    // leading colour is the first.
    std::vector<uint32_t> cand_;
    // Per pixel: counted captures that saw it (not hidden, inside the capture).
    std::vector<uint8_t> seen_;
    // Per pixel: which candidate holds the last counted capture's colour
    // (LastSlotBits, valid with HasLast), and WasHidden: kept from view by a
    // window above the game at least once, so it may stay unlearned.
    std::vector<uint8_t> state_;
    int window_ = 0;
    int accepted_ = 0;
};

}  // namespace velmora::learner
