// What the overlay keeps beneath its marks (platform/beneath_marks.h): a
// capture that shows the marks gets back exactly what the window beneath
// shows, or is refused when the window beneath may have changed under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/beneath_marks.h"

namespace velmora {
namespace {

constexpr int W = 48, H = 40;
constexpr uint32_t Key = 0xFFFFC0;
constexpr uint32_t Red = 0xFF0000, Cyan = 0x00FFFF;
// The colours the overlay may put on the screen.
const uint32_t Ours[] = {Key, Red, Cyan};

// A game window under an overlay of the same size. The screen shows a mark
// wherever one was painted, and keeps showing it after the overlay cleared it
// until the game repaints there, as under X11.
struct Desk {
    std::vector<uint32_t> game, surface, glass;  // glass: the mark the screen shows, 0 for none
    std::vector<uint8_t> shown;
    std::vector<uint32_t> beneath, stamp;
    uint32_t lastStamp = 0;

    explicit Desk(bool textured = true)
        : game(W * H), surface(W * H, Key), glass(W * H, 0), shown(W * H, 0), beneath(W * H, 0), stamp(W * H, 0) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                game[y * W + x] = textured ? (0x206020u + static_cast<uint32_t>((x * 7 + y * 13) % 29)) : 0x206020u;
    }
    BeneathLayers layers() {
        return BeneathLayers{W, H, surface.data(), Key, shown.data(), beneath.data(), stamp.data(), Ours, 3};
    }
    uint32_t screenAt(int x, int y) const { return glass[y * W + x] ? glass[y * W + x] : game[y * W + x]; }
    std::vector<uint32_t> copy(Box b) const {
        std::vector<uint32_t> out;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) out.push_back(screenAt(x, y) | 0xFF000000u);  // top byte ignored
        return out;
    }
    std::vector<uint32_t> gameIn(Box b) const {
        std::vector<uint32_t> out;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) out.push_back(game[y * W + x]);
        return out;
    }
    void hline(int x0, int x1, int y, uint32_t c) {
        for (int x = x0; x < x1; ++x) surface[y * W + x] = c;
    }
    void vline(int x, int y0, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y) surface[y * W + x] = c;
    }
    void clear() { std::fill(surface.begin(), surface.end(), Key); }
    // The overlay's paint of box: what lies beneath is kept, then the marks show.
    void paint(Box b = {0, 0, W, H}, uint32_t stamp = 0) {
        const std::vector<uint32_t> screen = copy(b);
        recordBeneath(layers(), b, screen.data(), b.right - b.left, stamp ? stamp : ++lastStamp);
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (surface[y * W + x] != Key) glass[y * W + x] = surface[y * W + x];
    }
    // The slow read of box: the marks taken off, the game repaints, a copy
    // is kept afresh, the marks come back.
    void readClean(Box b) {
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) shown[y * W + x] = 0, glass[y * W + x] = 0;
        const std::vector<uint32_t> clean = copy(b);
        recordBeneath(layers(), b, clean.data(), b.right - b.left, ++lastStamp, true);
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (surface[y * W + x] != Key) glass[y * W + x] = surface[y * W + x];
    }
    // The game moves something: it repaints there, over any stale mark.
    void gameRect(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                game[y * W + x] = c;
                if (surface[y * W + x] == Key) glass[y * W + x] = 0;
            }
    }
};

// The mark set of an aim: a ring-like square and a line through it.
void drawAim(Desk& d, int dx = 0) {
    d.hline(10 + dx, 30 + dx, 10, Red);
    d.hline(10 + dx, 30 + dx, 25, Red);
    d.vline(10 + dx, 10, 26, Red);
    d.vline(29 + dx, 10, 26, Red);
    d.hline(2, 46, 18, Cyan);
}

struct Case {
    std::string name;
    void (*between)(Desk&);  // after the first aim's marks reached the screen
    Box box;
    bool restored;
};

TEST(OverlayBeneath, CaptureUnderMarksGetsTheGameBackOrIsRefused) {
    const Box whole{0, 0, W, H};
    const std::vector<Case> cases = {
        {"nothing changed", [](Desk&) {}, whole, true},
        {"the next aim draws the same marks, painted again",
         [](Desk& d) {
             d.clear();
             drawAim(d);
             d.paint();
         },
         whole, true},
        {"the marks cleared, not yet repainted away by the game", [](Desk& d) { d.clear(); }, whole, true},
        {"the next aim's marks two pixels over, painted",
         [](Desk& d) {
             d.clear();
             drawAim(d, 2);
             d.paint();
         },
         whole, true},
        {"the next aim's marks kept from two reads, the later one first",
         [](Desk& d) {
             d.clear();
             drawAim(d, 3);
             const uint32_t earlier = ++d.lastStamp, later = ++d.lastStamp;
             d.paint({0, 0, 24, H}, later);
             d.paint({0, 0, W, H}, earlier);
         },
         whole, true},
        {"a change far from every mark", [](Desk& d) { d.gameRect(40, 32, 46, 38, 0xFFFFFF); }, whole, true},
        {"a box holding part of the marks", [](Desk&) {}, Box{5, 5, 20, 30}, true},
        {"a change in the ring just above the marks' top edge, outside their bounds",
         [](Desk& d) { d.gameRect(14, 8, 16, 9, 0xFFFFFF); },
         whole, false},
        {"a ball moved under a mark", [](Desk& d) { d.gameRect(26, 20, 34, 28, 0xFFFFFF); }, whole, false},
        {"an aiming line appears across a mark",
         [](Desk& d) { d.gameRect(20, 5, 21, 35, 0xE0E0E0); },
         whole, false},
        {"a ball moves in under the old marks, new marks painted beside them",
         [](Desk& d) {
             d.clear();
             // Under the old left side and the witnesses on its right only,
             d.gameRect(10, 16, 13, 21, 0xFFFFFF);
             // which are in the ring of the new mark: they must keep what
             // they showed when the old side was covered.
             d.vline(12, 10, 26, Red);
             d.paint();
         },
         whole, false},
        {"a ball moves in beside an old mark, a box next to it read clean",
         [](Desk& d) {
             d.gameRect(11, 16, 13, 21, 0xFFFFFF);  // within the ring of the old left side, right of it
             d.readClean(Box{11, 0, W, H});   // keeps the ball's pixels anew there
         },
         whole, false},
        {"the box is one mark column wide: too few witnesses", [](Desk&) {}, Box{10, 12, 11, 16}, false},
        {"marks shown with nothing kept beneath",
         [](Desk& d) {
             d.clear();
             drawAim(d, 5);
             recordBeneath(d.layers(), Box{0, 0, W, H}, nullptr, 0, 0);
             for (int i = 0; i < W * H; ++i)
                 if (d.surface[i] != Key) d.glass[i] = d.surface[i];
         },
         whole, false},
    };
    for (bool textured : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (textured ? ", textured cloth" : ", flat cloth"));
            Desk d(textured);
            drawAim(d);
            d.paint();
            c.between(d);
            std::vector<uint32_t> shot = d.copy(c.box);
            const std::vector<uint32_t> before = shot;
            const int w = c.box.right - c.box.left;
            // Told where the marks lie (the shown pixels' bounds), the same
            // answer: their witnesses around them still count.
            Box marks{W, H, 0, 0};
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (d.shown[y * W + x])
                        marks = Box{std::min(marks.left, x), std::min(marks.top, y), std::max(marks.right, x + 1),
                                    std::max(marks.bottom, y + 1)};
            std::vector<uint32_t> told = shot;
            const int toldResult = restoreBeneath(d.layers(), c.box, told.data(), w, marks);
            std::vector<uint32_t> indexed = shot;
            BeneathIndex index;
            index.build(d.layers(), c.box, marks);
            const int indexedResult = index.restoreBuilt(d.layers(), c.box, indexed.data(), w);
            const int result = restoreBeneath(d.layers(), c.box, shot.data(), w);
            EXPECT_EQ(toldResult, result);
            EXPECT_EQ(told, shot);
            EXPECT_EQ(indexedResult, result);
            EXPECT_EQ(indexed, shot);
            const bool restored = result > 0;
            // On a flat cloth a change can hide from the witnesses only where it
            // is the cloth's own colour; the cases change it to other colours.
            EXPECT_EQ(restored, c.restored);
            if (restored) {
                for (uint32_t& p : shot) p &= 0x00FFFFFFu;
                EXPECT_EQ(shot, d.gameIn(c.box));
            } else {
                EXPECT_EQ(shot, before);  // left as it was, for the slow read
            }
        }
    }
}

// After a shot: the aim's marks cleared, the balls moved, the game repainted
// where the marks were. Where the screen shows none of our colours it shows the
// game, and the capture stands as it is; a pixel the game repainted in one of
// our colours, or a stale mark beside the change, still needs its witnesses.
TEST(OverlayBeneath, WhatTheGameRepaintedAfterTheMarksWereClearedIsTakenAsItStands) {
    struct Repaint { const char* name; uint32_t colour; bool wholeMarks; int expected; };
    const Repaint cases[] = {
        {"a ball over all of the old marks", 0xF0F0F0, true, 0},
        {"a ball over part of them, the rest still stale", 0xF0F0F0, false, -1},
        {"a ball in exactly a mark's colour over all of them", Red, true, -1},
    };
    for (const Repaint& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        drawAim(d);
        d.paint();
        d.clear();
        if (c.wholeMarks)
            d.gameRect(0, 0, W, H, c.colour);
        else
            d.gameRect(0, 0, 20, H, c.colour);
        std::vector<uint32_t> shot = d.copy({0, 0, W, H});
        const std::vector<uint32_t> before = shot;
        EXPECT_EQ(restoreBeneath(d.layers(), {0, 0, W, H}, shot.data(), W), c.expected);
        EXPECT_EQ(shot, before);
    }
}

// What is kept under a mark stays what the game showed before it was covered:
// painting it again, or painting marks beside it, keeps the screen's mark
// colours out of it; a fresh recording after the screen was seen clean takes
// the game's new pixels.
TEST(OverlayBeneath, KeptPixelsAreTheGamesFromBeforeTheMarkCoveredThem) {
    Desk d;
    drawAim(d);
    d.paint();
    const uint32_t under = d.game[18 * W + 20];
    EXPECT_EQ(d.beneath[18 * W + 20], under);
    d.paint();
    d.hline(20, 24, 19, Red);  // beside the line, within its ring
    d.paint();
    EXPECT_EQ(d.beneath[18 * W + 20], under);
    EXPECT_EQ(d.beneath[19 * W + 21], d.game[19 * W + 21]);

    // The game changes under the line; the slow read sees it clean.
    d.gameRect(18, 17, 23, 20, 0xFFFFFF);
    d.readClean({0, 0, W, H});
    EXPECT_EQ(d.beneath[18 * W + 20], 0xFFFFFFu);
    EXPECT_EQ(d.shown[18 * W + 20], 1);
    std::vector<uint32_t> shot = d.copy({0, 0, W, H});
    ASSERT_GT(restoreBeneath(d.layers(), {0, 0, W, H}, shot.data(), W), 0);
    for (uint32_t& p : shot) p &= 0x00FFFFFFu;
    EXPECT_EQ(shot, d.gameIn({0, 0, W, H}));
}

// Where the screen may show a mark of ours, as the overlay notes it at each
// paint: the mark's colour and the key it turns to when cleared.
void noteMarks(const Desk& d, MarkColours& colours) {
    for (size_t i = 0; i < d.surface.size(); ++i)
        if (d.surface[i] != Key) {
            colours.note(i, d.surface[i]);
            colours.note(i, Key);
        }
}

int masked(const MarkColours& colours) {
    int n = 0;
    for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i) n += colours.any(i) ? 1 : 0;
    return n;
}

// A capture lets the mask go where it shows the game again over a cleared
// mark; a mark still stale on the screen, one repainted in exactly a mark's
// colour, or one the surface still holds (its paint not yet on the screen)
// stays masked.
TEST(OverlayBeneath, TheMaskLetsGoWhereACaptureShowsTheGameAgain) {
    struct Scene { const char* name; bool cleared; int repaintedRight; uint32_t colour; bool leftStays; bool rightStays; };
    const Scene cases[] = {
        {"cleared, the game repainted everywhere", true, W, 0xF0F0F0, false, false},
        {"cleared, the right half still stale", true, 20, 0xF0F0F0, false, true},
        {"cleared, repainted in a mark's own colour", true, W, Red, true, true},
        {"still drawn, its paint not on the screen yet", false, W, 0xF0F0F0, true, true},
    };
    for (const Scene& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        MarkColours colours;
        colours.resize(W, H);
        drawAim(d);
        noteMarks(d, colours);
        d.paint();
        if (c.cleared) d.clear();
        d.gameRect(0, 0, c.repaintedRight, H, c.colour);
        if (!c.cleared) std::fill(d.glass.begin(), d.glass.end(), 0u);  // the new paint has not landed
        const std::vector<uint32_t> shot = d.copy({0, 0, W, H});
        forgetRepainted(d.layers(), colours, {0, 0, W, H}, shot.data(), W);
        const size_t left = 10 * W + 12, right = 10 * W + 25;  // on the red ring, either side of x = 20
        EXPECT_EQ(colours.any(left), c.leftStays);
        EXPECT_EQ(colours.any(right), c.rightStays);
        EXPECT_EQ(d.shown[left] != 0, c.leftStays);
        if (!c.leftStays) {
            EXPECT_EQ(d.stamp[left], 0u);
        }
    }
}

// A session of aims all over the table, each cleared by its shot and the game
// repainted beneath: the mask holds the last aim's marks, never the sum of
// them all (a take-off would paint its sentinel at every masked pixel).
TEST(OverlayBeneath, TheMaskOfALongSessionHoldsOnlyWhatTheScreenMayStillShow) {
    Desk d;
    MarkColours colours;
    colours.resize(W, H);
    for (int aim = 0; aim < 40; ++aim) {
        drawAim(d, aim % 16);
        noteMarks(d, colours);
        d.paint();
        // The aim's own capture sees its marks: nothing of them is let go.
        std::vector<uint32_t> shot = d.copy({0, 0, W, H});
        forgetRepainted(d.layers(), colours, {0, 0, W, H}, shot.data(), W);
        d.clear();
        d.gameRect(0, 0, W, H, 0x206020u + static_cast<uint32_t>(aim));  // the balls moved
    }
    drawAim(d, 7);
    noteMarks(d, colours);
    d.paint();
    int lastAim = 0;
    for (uint32_t p : d.surface) lastAim += p != Key ? 1 : 0;
    const std::vector<uint32_t> shot = d.copy({0, 0, W, H});
    forgetRepainted(d.layers(), colours, {0, 0, W, H}, shot.data(), W);
    EXPECT_EQ(masked(colours), lastAim);
}


// The index a capture keeps between aims: built once from the layers, it
// answers every later capture as restoreBeneath does, whatever the game has
// changed under and around the marks since (balls, lines, our own colours),
// until the layers change.
TEST(OverlayBeneath, AnIndexKeptBetweenCapturesAnswersAsTheLayersDo) {
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint32_t colours[] = {0xFFFFFF, 0xE0E0E0, Red, Cyan, 0x206020};
    int restoredSeen = 0, refusedSeen = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Desk d(round % 3 != 0);
        const int dx = pick(0, 6);
        drawAim(d, dx);
        d.paint();
        // The marks drawn again beside, or a box read clean whose left edge
        // runs just right of a side of them (its pixels there witness that
        // side, kept later than it), or nothing.
        int edge = pick(0, W - 1);
        switch (pick(0, 2)) {
            case 0:
                d.clear();
                drawAim(d, pick(0, 6));
                d.paint();
                break;
            case 1:
                edge = (pick(0, 1) ? 10 : 29) + dx + pick(1, 2);
                d.readClean(Box{edge, 0, W, pick(20, H)});
                break;
            default: break;
        }
        // The whole window, a box of it, or one whose left edge is the marks'
        // left side (what witnesses it from the left is outside).
        const int shape = pick(0, 2);
        const Box box = shape == 0   ? Box{0, 0, W, H}
                        : shape == 1 ? Box{pick(0, 12), pick(0, 12), pick(24, W), pick(24, H)}
                                     : Box{10 + dx, pick(0, 12), pick(24, W), pick(24, H)};
        const Box marks = pick(0, 1) ? Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX} : Box{8, 8, 40, 30};
        // The first capture is answered by restoreBeneath itself, the later
        // ones through the index it then reads.
        BeneathIndex index;
        for (int capture = 0; capture < 5; ++capture) {
            EXPECT_EQ(index.holds(d.layers(), box, marks), capture >= 2);
            if (capture > 0 && pick(0, 2) != 0) {
                const int x = pick(0, 1) ? pick(0, W - 2) : std::min(W - 2, edge + pick(0, 1)), y = pick(0, H - 2);
                d.gameRect(x, y, std::min(W, x + pick(1, 10)), std::min(H, y + pick(1, 10)), colours[pick(0, 4)]);
            }
            std::vector<uint32_t> shot = d.copy(box);
            std::vector<uint32_t> indexed = shot;
            const int w = box.right - box.left;
            const int expected = restoreBeneath(d.layers(), box, shot.data(), w, marks);
            EXPECT_EQ(index.restore(d.layers(), box, indexed.data(), w, marks), expected);
            EXPECT_EQ(indexed, shot);
            (expected > 0 ? restoredSeen : refusedSeen) += expected != 0 ? 1 : 0;
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(restoredSeen, 50);
    EXPECT_GT(refusedSeen, 50);
}

// Marks of many aims shown at once, more than the index holds: every capture
// is read by restoreBeneath itself, and answered as it answers.
TEST(OverlayBeneath, MoreMarksThanTheIndexHoldsAreReadAsBefore) {
    constexpr int BW = 320, BH = 100;
    std::vector<uint32_t> game(BW * BH), surface(BW * BH, Key), beneath(BW * BH), stamp(BW * BH);
    std::vector<uint8_t> shown(BW * BH);
    for (int i = 0; i < BW * BH; ++i) game[i] = 0x206020u + static_cast<uint32_t>(i % 23);
    // Every other pixel of every other row, and the rows between them bare.
    int marked = 0;
    for (int y = 0; y < BH; y += 2)
        for (int x = (y / 2) % 2; x < BW; x += 2, ++marked) surface[y * BW + x] = Red;
    ASSERT_GT(static_cast<size_t>(marked), BeneathIndex::MostMarks);
    const BeneathLayers layers{BW, BH, surface.data(), Key, shown.data(), beneath.data(), stamp.data(), Ours, 3};
    recordBeneath(layers, Box{0, 0, BW, BH}, game.data(), BW, 1);
    BeneathIndex index;
    for (int capture = 0; capture < 3; ++capture) {
        std::vector<uint32_t> shot(BW * BH);
        for (int i = 0; i < BW * BH; ++i) shot[i] = surface[i] != Key ? surface[i] : game[i];
        if (capture == 2) shot[41 * BW + 7] = 0xFFFFFF;  // a witness changed
        std::vector<uint32_t> indexed = shot;
        const int expected = restoreBeneath(layers, Box{0, 0, BW, BH}, shot.data(), BW);
        EXPECT_EQ(expected, capture == 2 ? -1 : marked);
        EXPECT_EQ(index.restore(layers, Box{0, 0, BW, BH}, indexed.data(), BW), expected);
        EXPECT_EQ(indexed, shot);
        EXPECT_FALSE(index.holds(layers, Box{0, 0, BW, BH}, Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    }
}

}  // namespace
}  // namespace velmora
