// The empty table learned from captures: what it gives back after balls have
// moved, what it refuses to learn (resting balls, flickering lines, repeated
// moments), its bounded size, and its saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ball_art.h"
#include "assets/table_art.h"
#include "fake/splitmix.h"
#include "vision/locator.h"
#include "vision/table_learner.h"
#include "model/kinds.h"

namespace velmora {
namespace {

constexpr double Radius[5] = {0.0, 10.2, 13.2, 12.6, 16.0};
// The picture the learner falls back on; no pixel of the scenes has it.
constexpr uint32_t Fallback = 0x00FF00FFu;

// Deterministic pseudo-random numbers (splitmix64), the same on every build.
struct Rng : SplitMix {
    using SplitMix::SplitMix;
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
};

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

uint32_t shade(uint32_t c, int dr, int dg, int db) {
    return rgb(clampByte(static_cast<int>(c & 0xFF) + dr), clampByte(static_cast<int>((c >> 8) & 0xFF) + dg),
               clampByte(static_cast<int>((c >> 16) & 0xFF) + db));
}

uint32_t mix(uint32_t a, uint32_t b) {
    auto ch = [&](int s) { return static_cast<uint8_t>((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) / 2); };
    return rgb(ch(0), ch(8), ch(16));
}

// Per-pixel texture noise of -3..3 per channel, fixed by position.
uint32_t textured(uint32_t base, int x, int y, uint32_t salt) {
    Rng r((static_cast<uint64_t>(y) << 32) ^ static_cast<uint64_t>(x) ^ (static_cast<uint64_t>(salt) << 48));
    const uint64_t v = r.next();
    return shade(base, static_cast<int>(v % 7) - 3, static_cast<int>((v >> 8) % 7) - 3, static_cast<int>((v >> 16) % 7) - 3);
}

struct Spot {
    double x, y;
};

// An empty table of a kind at the kind's size: textured wood, cushions,
// textured cloth with a gentle left-to-right shading, six black pockets on
// the pocket table, a thin baulk line, a thin D arc and small spots. The cloth
// lies R + 2 inside the pocket centres, so the playing area holds bands of
// cushion and wood as deep as a ball. Printed on the cloth: a large round logo
// and a round badge a little larger than a ball; inside the middle pockets, a
// ball-sized dark shadow of the pocket mouth. None of them may be taken for a
// resting ball.
struct Table {
    TableKind kind;
    int w, h;
    int clothX0, clothY0, clothX1, clothY1;  // inclusive
    double r;
    Image empty;

    explicit Table(TableKind k) : kind(k), w(kindFacts(k).width), h(kindFacts(k).height), r(Radius[k]), empty(w, h) {
        const auto& px = kindFacts(k).pocketX;
        const auto& py = kindFacts(k).pocketY;
        const int inset = static_cast<int>(r) + 2;
        clothX0 = px[1] + inset;
        clothX1 = px[3] - inset;
        clothY0 = std::max(py[1], py[3]) + inset;
        clothY1 = std::min(py[4], py[6]) - inset;
        const int baulkX = clothX0 + (clothX1 - clothX0) / 5;
        const double midY = (clothY0 + clothY1) / 2.0;
        const double dRadius = (clothY1 - clothY0) / 6.0;
        const uint32_t line = rgb(200, 220, 200);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t c;
                const bool cloth = x >= clothX0 && x <= clothX1 && y >= clothY0 && y <= clothY1;
                const bool cushion = x >= clothX0 - 10 && x <= clothX1 + 10 && y >= clothY0 - 10 && y <= clothY1 + 10;
                if (cloth) {
                    c = textured(rgb(30, static_cast<uint8_t>(124 + 6 * (x - clothX0) / (clothX1 - clothX0)), 52), x, y, 1);
                } else if (cushion) {
                    c = textured(rgb(20, 96, 40), x, y, 2);
                } else {
                    c = textured(rgb(110, 70, 40), x, y, 3);
                }
                if (cloth && x == baulkX) c = line;
                const double dd = std::hypot(x - baulkX, y - midY);
                if (cloth && x < baulkX && std::fabs(dd - dRadius) < 0.5) c = line;
                empty.set(x, y, c);
            }
        }
        const Spot spots[] = {{static_cast<double>(baulkX), midY},
                              {(clothX0 + clothX1) / 2.0, midY},
                              {clothX0 + (clothX1 - clothX0) * 0.75, midY},
                              {clothX0 + (clothX1 - clothX0) * 0.9, midY}};
        for (const Spot& s : spots) disc(empty, s.x, s.y, 1.6, [&](double) { return line; });
        const double midX = (clothX0 + clothX1) / 2.0;
        disc(empty, midX - 6 * r, midY + 3 * r, 2.5 * r, [&](double) { return rgb(40, 165, 60); });
        disc(empty, clothX0 + (clothX1 - clothX0) * 0.6, midY + 5 * r, 1.35 * r, [&](double) { return rgb(60, 150, 80); });
        const uint32_t shadow = rgb(15, 60, 25);
        disc(empty, px[2], clothY0 + r - 2, r, [&](double) { return shadow; });
        disc(empty, px[5], clothY1 - r + 2, r, [&](double) { return shadow; });
        for (int slot = 1; slot <= 6; ++slot) disc(empty, px[slot], py[slot], 1.5 * r, [](double) { return 0x000000u; });
    }

    template <typename Paint>
    static void disc(Image& img, double cx, double cy, double rad, Paint paint) {
        for (int y = static_cast<int>(cy - rad) - 1; y <= static_cast<int>(cy + rad) + 1; ++y) {
            for (int x = static_cast<int>(cx - rad) - 1; x <= static_cast<int>(cx + rad) + 1; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= rad) img.set(x, y, paint(d));
            }
        }
    }

    // A shaded ball with a highlight and a blended rim, as a game draws one.
    void ball(Image& img, Spot at, uint32_t colour) const {
        for (int y = static_cast<int>(at.y - r) - 2; y <= static_cast<int>(at.y + r) + 2; ++y) {
            for (int x = static_cast<int>(at.x - r) - 2; x <= static_cast<int>(at.x + r) + 2; ++x) {
                const double d = std::hypot(x - at.x, y - at.y);
                if (d > r + 0.5) continue;
                const int dark = static_cast<int>(-50.0 * d / r);
                uint32_t c = shade(colour, dark, dark, dark);
                if (std::hypot(x - (at.x - r / 3), y - (at.y - r / 3)) < r / 4) c = rgb(250, 250, 250);
                if (d > r - 0.5) c = mix(c, static_cast<uint32_t>(img.pixelAt(x, y)));
                img.set(x, y, c);
            }
        }
    }

    // n ball positions on the cloth, apart from each other and from `keepClear`.
    std::vector<Spot> scatter(Rng& rng, int n, const std::vector<Spot>& keepClear = {}) const {
        std::vector<Spot> placed;
        const int m = static_cast<int>(std::ceil(r)) + 1;
        while (static_cast<int>(placed.size()) < n) {
            const Spot s{static_cast<double>(rng.range(clothX0 + m, clothX1 - m)),
                         static_cast<double>(rng.range(clothY0 + m, clothY1 - m))};
            auto apart = [&](const std::vector<Spot>& list) {
                for (const Spot& o : list)
                    if (std::hypot(s.x - o.x, s.y - o.y) <= 2 * r + 2) return false;
                return true;
            };
            const bool ok = apart(placed) && apart(keepClear);
            if (ok) placed.push_back(s);
        }
        return placed;
    }

    Image frame(const std::vector<Spot>& balls) const {
        static const uint32_t colours[] = {rgb(200, 30, 30),  rgb(230, 210, 40), rgb(20, 160, 70), rgb(120, 70, 30),
                                           rgb(30, 60, 200),  rgb(240, 140, 170), rgb(20, 20, 20), rgb(245, 245, 235)};
        Image img = empty;
        for (size_t i = 0; i < balls.size(); ++i) ball(img, balls[i], colours[i % 8]);
        return img;
    }

    // Pixels where two pictures differ.
    static long long differences(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height) return -1;
        long long n = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
        return n;
    }
};

const Image& fallbackFor(const Table& t) {
    static Image img[5];
    if (img[t.kind].width != t.w) img[t.kind] = Image(t.w, t.h, Fallback);
    return img[t.kind];
}

// --- learning the empty table --------------------------------------------------

TEST(TableLearner, MovingBallsGiveBackExactlyTheEmptyTableOfEveryKind) {
    for (TableKind kind : {SnookerOriginal, SnookerEnlarged, PoolOriginal, PoolEnlarged}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Table t(kind);
        const Image& fallback = fallbackFor(t);
        TableLearner learner(kind);
        Rng rng(100 + kind);
        for (int i = 0; i < 24; ++i) {
            ASSERT_TRUE(learner.addCapture(t.frame(t.scatter(rng, 12))));
            if (i + 1 < TableLearner::MinCaptures) {
                // Too few moments: nothing is trusted yet.
                EXPECT_EQ(learner.settledFraction(), 0.0);
                EXPECT_FALSE(learner.settled());
            }
        }
        EXPECT_EQ(learner.acceptedCaptures(), 24);
        EXPECT_EQ(Table::differences(learner.learnedPicture(fallback), t.empty), 0);
        EXPECT_EQ(learner.settledFraction(), 1.0);
        EXPECT_TRUE(learner.settled());
    }
}

TEST(TableLearner, BeforeEnoughMomentsTheFallbackIsKept) {
    const Table t(SnookerOriginal);
    TableLearner learner(SnookerOriginal);
    Rng rng(7);
    for (int i = 0; i + 1 < TableLearner::MinCaptures; ++i) learner.addCapture(t.frame(t.scatter(rng, 5)));
    EXPECT_EQ(Table::differences(learner.learnedPicture(fallbackFor(t)), fallbackFor(t)), 0);
    learner.addCapture(t.frame(t.scatter(rng, 5)));
    EXPECT_GT(learner.settledFraction(), 0.9);
}

// A resting ball in the open, one against the top cushion and one against the
// left cushion, while others move. Under them the picture holds cloth-like
// colours, never the ball's: every pixel the ball covers differs from what the
// capture shows there, and every pixel of cloth around it is learned exactly,
// so the locator finds the ball with its true edges. Thin lines, spots, the
// logo, the badge and the pocket shadows are learned exactly. Once the balls
// have moved, the next capture's cloth takes their place at once.
TEST(TableLearner, RestingBallsGiveWayToClothAndReturnItOnceTheyMove) {
    for (TableKind kind : {SnookerEnlarged, PoolOriginal}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Table t(kind);
        const Image& fallback = fallbackFor(t);
        const double r = t.r;
        const std::vector<Spot> resting = {{(t.clothX0 + t.clothX1) / 2.0 + 3 * r, (t.clothY0 + t.clothY1) / 2.0 - 2 * r},
                                           {t.clothX0 + (t.clothX1 - t.clothX0) * 0.35, t.clothY0 + r},
                                           {t.clothX0 + r, (t.clothY0 + t.clothY1) / 2.0 + 3 * r}};
        TableLearner learner(kind);
        Rng rng(40 + kind);
        for (int i = 0; i < 30; ++i) {
            std::vector<Spot> balls = t.scatter(rng, 10, resting);
            balls.insert(balls.begin(), resting.begin(), resting.end());
            ASSERT_TRUE(learner.addCapture(t.frame(balls)));
        }
        EXPECT_EQ(learner.restingBalls(), 3);
        const Image learned = learner.learnedPicture(fallback);
        const Image restingOnly = t.frame(resting);
        for (int y = 0; y < t.h; ++y) {
            for (int x = 0; x < t.w; ++x) {
                double nearest = 1e9;
                for (const Spot& s : resting) nearest = std::min(nearest, std::hypot(x - s.x, y - s.y));
                const uint32_t got = static_cast<uint32_t>(learned.pixelAt(x, y));
                const uint32_t shown = static_cast<uint32_t>(restingOnly.pixelAt(x, y));
                const uint32_t cloth = static_cast<uint32_t>(t.empty.pixelAt(x, y));
                ASSERT_NE(got, Fallback) << "at " << x << "," << y;
                if (nearest > r + 3) {
                    ASSERT_EQ(got, cloth) << "at " << x << "," << y;
                } else {
                    // Table exactly where the capture shows table, foreign where it shows ball.
                    ASSERT_EQ(got == shown, shown == cloth) << "at " << x << "," << y << ", " << nearest << " from a ball";
                    if (nearest <= 0.8 * r) {
                        const int dg = std::abs(static_cast<int>((got >> 8) & 0xFF) - static_cast<int>((cloth >> 8) & 0xFF));
                        ASSERT_LE(dg, 12) << "cloth-like under the ball at " << x << "," << y;
                    }
                }
            }
        }
        EXPECT_LT(learner.settledFraction(), 1.0);
        EXPECT_TRUE(learner.settled());

        // The balls leave: the very next capture's cloth is taken under them.
        const std::vector<Spot> elsewhere = t.scatter(rng, 10, resting);
        const Image moved = t.frame(elsewhere);
        ASSERT_TRUE(learner.addCapture(moved));
        const Image after = learner.learnedPicture(fallback);
        for (const Spot& s : resting) {
            for (int y = static_cast<int>(s.y - r) - 1; y <= static_cast<int>(s.y + r) + 1; ++y) {
                for (int x = static_cast<int>(s.x - r) - 1; x <= static_cast<int>(s.x + r) + 1; ++x) {
                    if (moved.pixelAt(x, y) != t.empty.pixelAt(x, y)) continue;
                    ASSERT_EQ(after.pixelAt(x, y), t.empty.pixelAt(x, y)) << "at " << x << "," << y;
                }
            }
        }

        for (int i = 0; i < 50; ++i) ASSERT_TRUE(learner.addCapture(t.frame(t.scatter(rng, 10))));
        EXPECT_EQ(Table::differences(learner.learnedPicture(fallback), t.empty), 0);
        EXPECT_EQ(learner.restingBalls(), 0);
    }
}

// A game line drawn over the same pixels in some captures: at 40% the cloth
// still wins; at 50% neither colour has a clear majority and the fallback stays.
TEST(TableLearner, FlickeringLineDoesNotWin) {
    struct Case {
        int shownOutOfTen;
        bool clothLearned;
    };
    for (Case c : {Case{3, true}, Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.shownOutOfTen);
        const Table t(PoolEnlarged);
        const int lineY = (t.clothY0 + t.clothY1) / 2 + 40;
        const int lineX0 = t.clothX0 + 50, lineX1 = t.clothX1 - 50;
        // Balls keep off the line, so its pixels show only cloth or line.
        std::vector<Spot> offLine;
        for (int x = lineX0; x <= lineX1; x += 4) offLine.push_back({static_cast<double>(x), lineY + 0.5});
        TableLearner learner(PoolEnlarged);
        Rng rng(9);
        for (int i = 0; i < 30; ++i) {
            Image img = t.frame(t.scatter(rng, 6, offLine));
            if (i % 10 < c.shownOutOfTen)
                for (int x = lineX0; x <= lineX1; ++x)
                    for (int y = lineY; y < lineY + 2; ++y) img.set(x, y, rgb(255, 255, 255));
            ASSERT_TRUE(learner.addCapture(img));
        }
        const Image learned = learner.learnedPicture(fallbackFor(t));
        long long asCloth = 0, asFallback = 0, asLine = 0, total = 0;
        for (int x = lineX0; x <= lineX1; ++x) {
            for (int y = lineY; y < lineY + 2; ++y) {
                const uint32_t got = static_cast<uint32_t>(learned.pixelAt(x, y));
                asCloth += got == static_cast<uint32_t>(t.empty.pixelAt(x, y));
                asFallback += got == Fallback;
                asLine += got == rgb(255, 255, 255);
                ++total;
            }
        }
        EXPECT_EQ(asLine, 0);
        EXPECT_EQ(c.clothLearned ? asCloth : asFallback, total);
    }
}

// Counts never run ahead of what was seen: a colour shown in half of the
// captures does not settle, whether the other half came before, after or
// between, and however many other colours shared it.
TEST(TableLearner, ColourSeenInHalfTheCapturesNeverSettles) {
    const Table t(SnookerOriginal);
    const int px = t.clothX0 + 300, py = t.clothY0 + 150;
    constexpr uint32_t W = 0x3366CC, A = 0x101010, B = 0x202020, C = 0x303030, D = 0x404040;
    const std::vector<std::vector<uint32_t>> orders = {
        {A, B, C, D, W, W, W, W}, {W, W, W, W, A, B, C, D}, {W, A, W, B, W, C, W, D}, {A, B, W, W, C, D, W, W}};
    for (const auto& order : orders) {
        TableLearner learner(SnookerOriginal);
        Rng rng(31);
        for (uint32_t colour : order) {
            // Balls elsewhere make each capture a new moment.
            Image img = t.frame(t.scatter(rng, 6, {{px + 5.0, py + 5.0}}));
            for (int y = py; y < py + 10; ++y)
                for (int x = px; x < px + 10; ++x) img.set(x, y, colour);
            ASSERT_TRUE(learner.addCapture(img));
        }
        const Image learned = learner.learnedPicture(fallbackFor(t));
        for (int y = py; y < py + 10; ++y)
            for (int x = px; x < px + 10; ++x) ASSERT_EQ(static_cast<uint32_t>(learned.pixelAt(x, y)), Fallback);
    }
}

// --- distinct moments -----------------------------------------------------------

TEST(TableLearner, OnlyCapturesShowingANewMomentAreCounted) {
    const Table t(SnookerOriginal);
    Rng rng(3);
    const std::vector<Spot> balls = t.scatter(rng, 6);
    const Image first = t.frame(balls);
    struct Case {
        const char* what;
        void (*change)(const Table&, Image&, const std::vector<Spot>&);
        bool counted;
    };
    const Case cases[] = {
        {"the same picture", [](const Table&, Image&, const std::vector<Spot>&) {}, false},
        {"a few pixels in the playing area",
         [](const Table& tb, Image& img, const std::vector<Spot>&) {
             for (int i = 0; i < 100; ++i) img.set(tb.clothX0 + 20 + i, tb.clothY0 + 30, 0x123456);
         },
         false},
        {"the whole window around the table",
         [](const Table& tb, Image& img, const std::vector<Spot>&) {
             for (int y = 0; y < tb.h; ++y)
                 for (int x = 0; x < tb.w; ++x)
                     if (y < kindFacts(tb.kind).pocketY[2] || y > kindFacts(tb.kind).pocketY[5]) img.set(x, y, 0x654321);
         },
         false},
        {"one ball moved",
         [](const Table& tb, Image& img, const std::vector<Spot>& b) {
             std::vector<Spot> nb = b;
             nb[0].x += 3 * tb.r;
             img = tb.frame(nb);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableLearner learner(SnookerOriginal);
        ASSERT_TRUE(learner.addCapture(first));
        Image next = first;
        c.change(t, next, balls);
        EXPECT_EQ(learner.addCapture(next), c.counted);
        EXPECT_EQ(learner.acceptedCaptures(), c.counted ? 2 : 1);
    }
}

// A paused table captured again and again must not outvote the moments in
// which the balls were elsewhere.
TEST(TableLearner, RepeatedMomentDoesNotInflateTheMajority) {
    const Table t(SnookerOriginal);
    Rng rng(11);
    const Spot parked{(t.clothX0 + t.clothX1) / 2.0 - 60, (t.clothY0 + t.clothY1) / 2.0 + 40};
    const Image paused = t.frame({parked});
    TableLearner learner(SnookerOriginal);
    for (int i = 0; i < 40; ++i) learner.addCapture(paused);
    EXPECT_EQ(learner.acceptedCaptures(), 1);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(learner.addCapture(t.frame(t.scatter(rng, 8, {parked}))));
    const Image learned = learner.learnedPicture(fallbackFor(t));
    for (int y = static_cast<int>(parked.y - t.r); y <= static_cast<int>(parked.y + t.r); ++y)
        for (int x = static_cast<int>(parked.x - t.r); x <= static_cast<int>(parked.x + t.r); ++x)
            ASSERT_EQ(learned.pixelAt(x, y), t.empty.pixelAt(x, y)) << x << "," << y;
}

// --- size and shape of captures ---------------------------------------------------

TEST(TableLearner, CapturesOfOtherSizesLearnTheirOverlap) {
    const Table t(PoolOriginal);
    Rng rng(5);
    // Larger: the table in the top-left corner and changing junk beyond it.
    {
        TableLearner learner(PoolOriginal);
        for (int i = 0; i < 16; ++i) {
            const Image f = t.frame(t.scatter(rng, 8));
            Image big(t.w + 150, t.h + 90);
            for (int y = 0; y < big.height; ++y)
                for (int x = 0; x < big.width; ++x)
                    big.set(x, y, x < t.w && y < t.h ? static_cast<uint32_t>(f.pixelAt(x, y)) : static_cast<uint32_t>(rng.next()));
            ASSERT_TRUE(learner.addCapture(big));
        }
        EXPECT_EQ(Table::differences(learner.learnedPicture(fallbackFor(t)), t.empty), 0);
        EXPECT_TRUE(learner.settled());
    }
    // Smaller: what the captures lack stays on the fallback and blocks settling.
    {
        TableLearner learner(PoolOriginal);
        const int cw = t.w - 200, ch = t.h - 100;
        for (int i = 0; i < 16; ++i) {
            const Image f = t.frame(t.scatter(rng, 8));
            Image small(cw, ch);
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) small.set(x, y, static_cast<uint32_t>(f.pixelAt(x, y)));
            ASSERT_TRUE(learner.addCapture(small));
        }
        const Image learned = learner.learnedPicture(fallbackFor(t));
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x)
                ASSERT_EQ(learned.pixelAt(x, y), x < cw && y < ch ? t.empty.pixelAt(x, y) : static_cast<int32_t>(Fallback))
                    << x << "," << y;
        EXPECT_FALSE(learner.settled());
        EXPECT_GT(learner.settledFraction(), 0.5);
        EXPECT_LT(learner.settledFraction(), 0.9);
    }
    // Nothing to learn from: an empty capture, and a model with no kind.
    {
        TableLearner learner(PoolOriginal);
        EXPECT_FALSE(learner.addCapture(Image()));
        TableLearner none(KindNone);
        EXPECT_FALSE(none.addCapture(t.empty));
        EXPECT_EQ(none.settledFraction(), 0.0);
        EXPECT_FALSE(none.settled());
        EXPECT_EQ(none.learnedPicture(t.empty).width, 0);
    }
}

TEST(TableLearner, MemoryDoesNotGrowWithCaptures) {
    const Table t(SnookerOriginal);
    TableLearner learner(SnookerOriginal);
    const size_t atStart = learner.memoryBytes();
    Rng rng(21);
    Image noise(t.w, t.h);
    for (int i = 1; i <= 200; ++i) {
        // Every pixel new every time: the worst case for a frequency summary.
        for (uint32_t& p : noise.pixels) p = static_cast<uint32_t>(rng.next()) & 0xFFFFFF;
        ASSERT_TRUE(learner.addCapture(noise));
        if (i == 1 || i == 50 || i == 200) {
            learner.settledFraction();  // builds the analysis too
            EXPECT_EQ(learner.memoryBytes(), atStart) << "after " << i;
        }
    }
    EXPECT_EQ(learner.acceptedCaptures(), 200);
    EXPECT_EQ(learner.settledFraction(), 0.0);
    EXPECT_LE(atStart, static_cast<size_t>(t.w) * t.h * 16);
}

// --- saved form ------------------------------------------------------------------

TableLearner trained(const Table& t, uint64_t seed, int captures) {
    TableLearner learner(t.kind);
    Rng rng(seed);
    const Spot resting{(t.clothX0 + t.clothX1) / 2.0 + 40, (t.clothY0 + t.clothY1) / 2.0 - 30};
    for (int i = 0; i < captures; ++i) {
        std::vector<Spot> balls = t.scatter(rng, 8, {resting});
        balls.push_back(resting);
        learner.addCapture(t.frame(balls));
    }
    return learner;
}

void resealChecksum(std::vector<uint8_t>& bytes) {
    const uint32_t c = crc32Ieee(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(c >> (8 * i));
}

TEST(TableLearner, SavedModelRoundTrips) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32Ieee(check, sizeof check), 0xCBF43926u);  // the standard CRC-32 check value

    const Table t(SnookerOriginal);
    const TableLearner original = trained(t, 1, 20);
    const std::vector<uint8_t> bytes = original.serialize();
    EXPECT_EQ(bytes.size(), 24u + 5u * t.w * t.h);

    TableLearner restored(SnookerOriginal);
    std::string error = "stale";
    ASSERT_TRUE(TableLearner::deserialize(bytes.data(), bytes.size(), restored, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(restored.acceptedCaptures(), 20);
    EXPECT_EQ(restored.settled(), original.settled());
    EXPECT_EQ(restored.settledFraction(), original.settledFraction());
    EXPECT_EQ(Table::differences(restored.learnedPicture(fallbackFor(t)), original.learnedPicture(fallbackFor(t))), 0);
    EXPECT_EQ(restored.serialize(), bytes);

    // The restored model goes on learning; its first capture is always counted.
    Rng rng(77);
    EXPECT_TRUE(restored.addCapture(t.frame(t.scatter(rng, 8))));
    EXPECT_EQ(restored.acceptedCaptures(), 21);
}

// Files saved by the first version (no per-pixel sight: every capture saw
// every pixel) still load, and give the same picture as the model they came from.
TEST(TableLearner, FirstVersionRecordsStillLoad) {
    const Table t(SnookerOriginal);
    const TableLearner original = trained(t, 6, 20);
    const std::vector<uint8_t> v2 = original.serialize();
    const size_t pixels = static_cast<size_t>(t.w) * t.h;
    std::vector<uint8_t> v1(v2.begin(), v2.begin() + static_cast<std::ptrdiff_t>(20 + 4 * pixels));
    v1[4] = 1;
    v1.resize(v1.size() + 4);
    resealChecksum(v1);
    TableLearner restored(SnookerOriginal);
    std::string error;
    ASSERT_TRUE(TableLearner::deserialize(v1.data(), v1.size(), restored, error)) << error;
    EXPECT_EQ(restored.acceptedCaptures(), 20);
    EXPECT_EQ(Table::differences(restored.learnedPicture(fallbackFor(t)), original.learnedPicture(fallbackFor(t))), 0);
    EXPECT_EQ(restored.serialize(), v2);
}

TEST(TableLearner, DamagedOrForeignSavedModelIsRefusedAndChangesNothing) {
    const Table t(SnookerOriginal);
    const std::vector<uint8_t> good = trained(t, 2, 12).serialize();
    const std::vector<uint8_t> otherKind = trained(Table(PoolOriginal), 3, 2).serialize();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto edited = [&](const char* what, auto edit, bool reseal) {
        std::vector<uint8_t> b = good;
        edit(b);
        if (reseal) resealChecksum(b);
        cases.push_back({what, b});
    };
    cases.push_back({"empty", {}});
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 13)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 24)});
    cases.push_back({"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"another kind's record", otherKind});
    edited("one byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }, false);
    edited("magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, true);
    edited("version", [](std::vector<uint8_t>& b) { b[4] = 3; }, true);
    edited("a pixel seen more often than the captures",
           [&](std::vector<uint8_t>& b) { b[20 + 4 * static_cast<size_t>(t.w) * t.h + 77] = 13; }, true);
    edited("kind byte", [](std::vector<uint8_t>& b) { b[6] = 3; }, true);
    edited("height", [](std::vector<uint8_t>& b) { b[10] = static_cast<uint8_t>(b[10] + 1); }, true);
    edited("reserved byte", [](std::vector<uint8_t>& b) { b[7] = 1; }, true);
    edited("pixel flipped, checksum stale", [](std::vector<uint8_t>& b) { b[5000] ^= 0x10; }, false);
    edited("checksum flipped", [](std::vector<uint8_t>& b) { b.back() ^= 0x01; }, false);
    edited("window at the cap", [](std::vector<uint8_t>& b) { b[12] = TableLearner::WindowCap; }, true);
    edited("fewer captures than the window", [](std::vector<uint8_t>& b) { b[16] = 1; b[17] = b[18] = b[19] = 0; }, true);
    edited("a count above the window", [](std::vector<uint8_t>& b) { b[20 + 4 * 1234 + 3] = 60; }, true);

    TableLearner target = trained(t, 4, 10);
    const std::vector<uint8_t> before = target.serialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(TableLearner::deserialize(c.bytes.data(), c.bytes.size(), target, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(target.serialize(), before);
    }
    std::string error;
    EXPECT_FALSE(TableLearner::deserialize(nullptr, 0, target, error));
    TableLearner none(KindNone);
    EXPECT_FALSE(TableLearner::deserialize(good.data(), good.size(), none, error));
}

// Random damage, half of it behind a valid checksum so that the field checks
// are reached: never a crash or an out-of-range read (run under the sanitizers),
// and a refused record leaves the model as it was.
TEST(TableLearner, RandomlyDamagedRecordsAreHandled) {
    const Table t(SnookerOriginal);
    const std::vector<uint8_t> good = trained(t, 5, 9).serialize();
    TableLearner target(SnookerOriginal);
    std::vector<uint8_t> before = target.serialize();
    Rng rng(99);
    int accepted = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> b = good;
        const int edits = rng.range(1, 6);
        for (int e = 0; e < edits; ++e) {
            // Mostly the header and the first pixels, where the fields are.
            const size_t at = rng.range(0, 3) == 0 ? static_cast<size_t>(rng.next() % b.size()) : static_cast<size_t>(rng.range(0, 40));
            b[at] = static_cast<uint8_t>(rng.next());
        }
        if (rng.range(0, 3) == 0) b.resize(static_cast<size_t>(rng.next() % b.size()));
        if (rng.range(0, 1) == 0 && b.size() >= 4) resealChecksum(b);
        std::string error;
        if (TableLearner::deserialize(b.data(), b.size(), target, error)) {
            ++accepted;
            EXPECT_GE(target.settledFraction(), 0.0);
            EXPECT_LE(target.settledFraction(), 1.0);
            before = target.serialize();
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(target.serialize(), before);
        }
    }
    // Some edits behind a valid checksum make a sound record; most do not.
    EXPECT_LT(accepted, 60);
}

// --- resting balls drawn as a game draws them ------------------------------------

// A game-like table: the kind's table under a lit cloth, balls painted with
// anti-aliased rims at fractional centres, some resting and the others placed
// anew on open cloth in every capture.
struct GameLikeTable {
    TableKind kind;
    double r;
    Image empty;
    std::vector<uint8_t> open;

    GameLikeTable(TableKind k, uint32_t seed)
        : kind(k), r(kindFacts(k).ballRadius), empty(renderEmptyTable(k)), open(openClothMask(k)) {
        lightCloth(empty, k, seed);
    }

    bool onOpenCloth(double x, double y) const {
        const int i = static_cast<int>(std::lround(x)), j = static_cast<int>(std::lround(y));
        return i >= 0 && j >= 0 && i < empty.width && j < empty.height && open[static_cast<size_t>(j) * empty.width + i] != 0;
    }
    // The centre and eight points R - 1 around it on open cloth, as a ball lies.
    bool place(double x, double y) const {
        bool ok = onOpenCloth(x, y);
        for (int k = 0; k < 8 && ok; ++k)
            ok = onOpenCloth(x + (r - 1) * std::cos(k * 0.7853981634), y + (r - 1) * std::sin(k * 0.7853981634));
        return ok;
    }

    BallDrawing ball(double x, double y, uint32_t colour, BallLook look, int number = 0) const {
        return BallDrawing{x, y, r, colour, look, number};
    }

    Image frame(const std::vector<BallDrawing>& balls) const {
        Image img = empty;
        for (const BallDrawing& b : balls) paintBall(img, b);
        return img;
    }

    // Moving balls for one capture: on open cloth, clear of each other and of `keepClear`.
    std::vector<BallDrawing> scatter(Rng& rng, int n, const std::vector<BallDrawing>& keepClear) const {
        std::vector<BallDrawing> placed;
        for (int attempt = 0; attempt < 4000 && static_cast<int>(placed.size()) < n; ++attempt) {
            const double x = rng.range(0, empty.width * 16 - 1) / 16.0, y = rng.range(0, empty.height * 16 - 1) / 16.0;
            if (!place(x, y)) continue;
            bool apart = true;
            for (const std::vector<BallDrawing>* list : {static_cast<const std::vector<BallDrawing>*>(&placed), &keepClear})
                for (const BallDrawing& o : *list) apart = apart && std::hypot(o.x - x, o.y - y) > 2 * r + 2;
            if (apart) placed.push_back(ball(x, y, PoolBallColour(1 + static_cast<int>(placed.size()) % 7), BallLook::Solid));
        }
        return placed;
    }
};

// Locates from the pointed pixel as the automatic trigger does (the size
// check on), in a whole-window capture.
LocateResult locateWith(TableKind kind, const Image& reference, const Image& frame, Point pointed) {
    LocateInput in;
    in.box = &frame;
    in.reference = &reference;
    in.start = pointed;
    in.kindRadius = kindFacts(kind).ballRadius;
    in.band = kindFacts(kind).band;
    in.bandApplies = [] { return true; };
    return locateInBox(in);
}

// Resting balls of several looks and places while others move: in the learned
// picture the pixels around each resting ball are foreign to the capture where
// the ball's drawing changed the true cloth and nowhere else, but for at most
// two of its faintest rim pixels (a sixteenth's cover, within a fifth of a
// pixel of the drawn edge, may lie below what the cloth's grain lets one
// tell), so the locator finds each one as on the true table from several
// pointed pixels, in the automatic mode's size check too. The cases are those
// the rim is hardest on: a green ball on green cloth, a striped ball whose band
// is the cloth's green, a dark ball, and balls close beside a pocket, where the
// pocket's dark mouth must not make them be taken for part of it.
TEST(TableLearner, GameLikeRestingBallsKeepTheirExactEdges) {
    struct Case {
        const char* name;
        TableKind kind;
        double x, y;
        uint32_t colour;
        BallLook look;
        int number;
    };
    const Case cases[] = {
        {"snooker green in the open", SnookerOriginal, 295.87, 110.56, SnookerBallColour(SnookerBall::Green), BallLook::Solid, 0},
        {"snooker green, enlarged", SnookerEnlarged, 255.95, 271.04, SnookerBallColour(SnookerBall::Green), BallLook::Solid, 0},
        {"pool green-striped fourteen", PoolOriginal, 601.5, 159.22, PoolBallColour(14), BallLook::Striped, 14},
        {"the eight", PoolEnlarged, 593.4, 344.7, PoolBallColour(8), BallLook::Eight, 8},
        {"beside a middle pocket", PoolOriginal, 404.3, 381.6, PoolBallColour(10), BallLook::Striped, 10},
        {"beside a corner pocket", SnookerEnlarged, 948.2, 523.4, SnookerBallColour(SnookerBall::Red), BallLook::Solid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameLikeTable t(c.kind, 77);
        ASSERT_TRUE(t.place(c.x, c.y)) << "the case's ball must lie on open cloth";
        // The case's ball and a red one in the open, both resting.
        const std::vector<BallDrawing> resting = {t.ball(c.x, c.y, c.colour, c.look, c.number),
                                               t.ball(t.empty.width * 0.5 + 0.3, t.empty.height * 0.5 - 0.4,
                                                      PoolBallColour(3), BallLook::Solid, 3)};
        TableLearner learner(c.kind);
        Rng rng(500 + static_cast<uint64_t>(c.kind));
        for (int i = 0; i < 24; ++i) {
            std::vector<BallDrawing> balls = t.scatter(rng, 6, resting);
            balls.insert(balls.end(), resting.begin(), resting.end());
            ASSERT_TRUE(learner.addCapture(t.frame(balls)));
        }
        EXPECT_EQ(learner.restingBalls(), 2);
        const Image learned = learner.learnedPicture(renderEmptyTable(c.kind));
        const Image shown = t.frame(resting);
        for (const BallDrawing& b : resting) {
            int wrong = 0;
            for (int y = static_cast<int>(b.y - t.r) - 3; y <= static_cast<int>(b.y + t.r) + 3; ++y) {
                for (int x = static_cast<int>(b.x - t.r) - 3; x <= static_cast<int>(b.x + t.r) + 3; ++x) {
                    const bool drawn = shown.pixelAt(x, y) != t.empty.pixelAt(x, y);
                    const bool foreign = shown.pixelAt(x, y) != learned.pixelAt(x, y);
                    if (foreign == drawn) continue;
                    ++wrong;
                    // The drawn edge lies a sixteenth inside the radius.
                    EXPECT_LE(std::fabs(std::hypot(x - b.x, y - b.y) - (t.r - 1.0 / 16)), 0.2)
                        << "at " << x << "," << y << " (" << (drawn ? "drawn" : "cloth") << ")";
                }
            }
            EXPECT_LE(wrong, 2) << "around the ball at " << b.x << "," << b.y;
            const Point centre{static_cast<int32_t>(std::lround(b.x)), static_cast<int32_t>(std::lround(b.y))};
            for (const Point o : {Point{0, 0}, Point{3, -2}, Point{-4, 3}}) {
                const Point pointed{centre.x + o.x, centre.y + o.y};
                const LocateResult want = locateWith(c.kind, t.empty, shown, pointed);
                const LocateResult got = locateWith(c.kind, learned, shown, pointed);
                EXPECT_EQ(got.outcome, want.outcome);
                EXPECT_EQ(got.centre, want.centre);
            }
        }
    }
}

// A ball that rested through most captures and then left: the cloth seen
// there since is taken for its place, even when the latest capture shows
// another ball rolling over part of it, where the smooth cloth would be only
// close to the true cloth.
TEST(TableLearner, ThePlaceOfABallThatLeftTakesTheClothSeenSince) {
    const GameLikeTable t(PoolOriginal, 91);
    const BallDrawing stayed = t.ball(300.4, 220.7, PoolBallColour(2), BallLook::Solid, 2);
    TableLearner learner(PoolOriginal);
    Rng rng(17);
    for (int i = 0; i < 20; ++i) {
        std::vector<BallDrawing> balls = t.scatter(rng, 6, {stayed});
        balls.push_back(stayed);
        ASSERT_TRUE(learner.addCapture(t.frame(balls)));
    }
    ASSERT_EQ(learner.restingBalls(), 1);
    // It leaves: one capture shows the cloth there, the next a ball rolling
    // across half of its place.
    ASSERT_TRUE(learner.addCapture(t.frame(t.scatter(rng, 6, {stayed}))));
    const BallDrawing rolling = t.ball(stayed.x + t.r, stayed.y, PoolBallColour(13), BallLook::Striped, 13);
    std::vector<BallDrawing> last = t.scatter(rng, 5, {stayed, rolling});
    last.push_back(rolling);
    ASSERT_TRUE(learner.addCapture(t.frame(last)));

    const Image learned = learner.learnedPicture(renderEmptyTable(PoolOriginal));
    int checked = 0;
    for (int y = static_cast<int>(stayed.y - t.r); y <= static_cast<int>(stayed.y + t.r) + 1; ++y) {
        for (int x = static_cast<int>(stayed.x - t.r); x <= static_cast<int>(stayed.x + t.r) + 1; ++x) {
            if (std::hypot(x - stayed.x, y - stayed.y) > t.r - 1) continue;
            ASSERT_EQ(learned.pixelAt(x, y), t.empty.pixelAt(x, y)) << "at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace velmora
