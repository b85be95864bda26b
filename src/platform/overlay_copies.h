// What a copy of the screen shows of our overlay, and which of its colours
// each overlay pixel may show there. No window code: the Windows layer and the
// in-memory desktop both keep these around their screen copies.
//
// Windows 7 leaves layered windows out of a copy made without CAPTUREBLT;
// Windows 10 2004 and later leaves out a window excluded from capture; Windows
// 8 and Wine show them. Where the overlay is left out, a copy holds the game
// as it stands and needs no guard at all. Where it shows, a copy may hold our
// marks, and only a colour actually painted at a pixel is taken for a mark
// there: the game's own white (the cue ball, its highlight, its aiming line)
// is never a mark, though the tangent line is drawn in white elsewhere.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora {

enum class OverlayInCopies : uint8_t {
    Unknown,  // not found out yet: copies are guarded as though it showed
    Shown,
    LeftOut,
};

// For the diagnostics and the timing report.
inline const char* describeCopies(OverlayInCopies v) {
    switch (v) {
        case OverlayInCopies::Shown: return "shown in screen copies";
        case OverlayInCopies::LeftOut: return "left out of screen copies";
        case OverlayInCopies::Unknown: break;
    }
    return "not known yet";
}

// Finds out whether the overlay shows in copies: one pixel of a window like
// the overlay is painted in the sentinel colour, and copies of that pixel are
// looked at until it shows or until it surely would have shown. Nothing waits:
// the owner looks again whenever it likes (the Windows layer on a timer).
class CopiesProbe {
public:
    // The sentinel pixel has just been painted: the answer is open again.
    void painted() {
        answer_ = OverlayInCopies::Unknown;
        running_ = true;
        ++paints_;
    }
    // A copy of the pixel; `settled`: the paint has had long enough to reach
    // the screen if it ever will. True when this look gave the answer.
    bool look(bool sentinelSeen, bool settled) {
        if (!running_) return false;
        ++looks_;
        if (!sentinelSeen && !settled) return false;
        answer_ = sentinelSeen ? OverlayInCopies::Shown : OverlayInCopies::LeftOut;
        running_ = false;
        return true;
    }
    // Known without a look (the system confirmed it leaves the window out).
    void know(OverlayInCopies answer) {
        answer_ = answer;
        running_ = false;
    }
    bool running() const { return running_; }
    OverlayInCopies answer() const { return answer_; }
    // Copies are guarded unless the overlay is known to be left out.
    bool guarded() const { return answer_ != OverlayInCopies::LeftOut; }
    unsigned long long paints() const { return paints_; }
    unsigned long long looks() const { return looks_; }

private:
    OverlayInCopies answer_ = OverlayInCopies::Unknown;
    bool running_ = false;
    unsigned long long paints_ = 0, looks_ = 0;
};

// Per overlay pixel (rows of `width`), which colours of the overlay the screen
// may show there: a mark of that colour reached the screen there since the
// screen was last seen without our marks at that pixel. Colours are compared
// without their top byte, in whatever layout the owner uses throughout.
class MarkColours {
public:
    void resize(int width, int height) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        bits_.assign(static_cast<size_t>(width_) * height_, 0);
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // A mark of `colour` reached the screen at pixel i.
    void note(size_t i, uint32_t colour) { bits_[i] |= bitOf(colour); }
    // The screen was seen without our marks at pixel i.
    void forget(size_t i) { bits_[i] = 0; }
    void forgetAll() { std::fill(bits_.begin(), bits_.end(), 0u); }
    // Whether the screen may show a mark of ours at pixel i.
    bool any(size_t i) const { return bits_[i] != 0; }
    // Whether `seen` at pixel i may be one of our marks: it is a colour that
    // was painted there.
    bool shows(size_t i, uint32_t seen) const {
        const uint32_t bits = bits_[i];
        if (bits == 0) return false;
        if (bits & WildBit) return true;
        seen &= 0x00FFFFFFu;
        for (size_t k = 0; k < palette_.size(); ++k)
            if (palette_[k] == seen) return (bits & (1u << k)) != 0;
        return false;
    }

private:
    // Past the palette's room a pixel takes every colour for one of ours:
    // slower captures, never a mark taken for the game.
    static constexpr uint32_t WildBit = 1u << 31;
    static constexpr size_t PaletteRoom = 31;

    uint32_t bitOf(uint32_t colour) {
        colour &= 0x00FFFFFFu;
        for (size_t k = 0; k < palette_.size(); ++k)
            if (palette_[k] == colour) return 1u << k;
        if (palette_.size() == PaletteRoom) return WildBit;
        palette_.push_back(colour);
        return 1u << (palette_.size() - 1);
    }

    int width_ = 0, height_ = 0;
    std::vector<uint32_t> bits_;
    std::vector<uint32_t> palette_;
};

}  // namespace velmora
