// Game-like painting: balls, the lit cloth, the aiming line and the cue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ball_art.h"
#include "assets/paint.h"
#include "assets/table_art.h"
#include "model/kinds.h"

namespace velmora {
namespace {

using paint::channelB;
using paint::channelG;
using paint::channelR;

// Background for the drawing tests: blue 60, green 122, red 30, a brightness of 212. A pixel
// counts as painted when it no longer equals this value, so the thresholds further down only mean
// something against these channels.
constexpr uint32_t Canvas = 0x3C7A1E;  // a green like the cloth, 0x00BBGGRR

// Sums the absolute differences of the three channels, so the result runs from 0 for equal colours
// to 765 for black against white. Canvas against black gives 30 + 122 + 60 = 212.
int channelDistance(uint32_t a, uint32_t b) {
    return std::abs(channelR(a) - channelR(b)) + std::abs(channelG(a) - channelG(b)) +
           std::abs(channelB(a) - channelB(b));
}

int brightness(uint32_t c) { return channelR(c) + channelG(c) + channelB(c); }

// Pixel (i, j) stands for the point at exactly those integer coordinates, with no half-pixel
// offset. The radius checks below hold only under that convention.
double distanceFrom(const BallDrawing& b, int i, int j) { return std::hypot(i - b.x, j - b.y); }

// A number of 0 stands for a ball without a number, except that the Eight look is expected to show
// its digit even so.
BallDrawing ball(double x, double y, double r, uint32_t colour, BallLook look, int number = 0) {
    BallDrawing b;
    b.x = x;
    b.y = y;
    b.radius = r;
    b.colour = colour;
    b.look = look;
    b.number = number;
    return b;
}

// Shared by the radius and clipping tests. A look added to the enum is not covered by them until
// it is listed here too.
const BallLook AllLooks[] = {BallLook::Plain, BallLook::Solid, BallLook::Striped, BallLook::Cue, BallLook::Eight};

TEST(BallArt, EveryChangedPixelLiesWithinTheRadius) {
    // Whole and fractional centres, so the rim falls differently on the pixel grid. With the
    // largest radius, 20.75, the ball still fits inside the 100 x 100 picture, so clipping plays
    // no part here.
    const double centres[][2] = {{50, 50}, {50.5, 49.25}, {49.875, 50.4375}, {50.3, 50.7}};
    const double radii[] = {0.6, 3.0, 10.2, 12.6, 13.2, 16.0, 20.75};
    for (BallLook look : AllLooks)
        for (const auto& c : centres)
            for (double r : radii) {
                Image img(100, 100, Canvas);
                const BallDrawing b = ball(c[0], c[1], r, 0x2040E0, look, 11);
                paintBall(img, b);
                int changed = 0;
                for (int j = 0; j < 100; ++j)
                    for (int i = 0; i < 100; ++i)
                        if (img.pixelAt(i, j) != static_cast<int32_t>(Canvas)) {
                            ++changed;
                            // The 1e-9 absorbs rounding for pixels exactly on the rim, such as
                            // (53, 50) for centre (50, 50) and radius 3. ASSERT ends the test at
                            // the first stray pixel rather than reporting thousands.
                            ASSERT_LE(distanceFrom(b, i, j), r + 1e-9)
                                << "look " << static_cast<int>(look) << " r " << r << " at " << i << "," << j;
                        }
                // The tiny radius 0.6 may touch next to nothing, so a visible change is demanded
                // only from radius 3 upwards.
                if (r >= 3) {
                    EXPECT_GT(changed, 0);
                }
            }
}

TEST(BallArt, ClippedAtThePictureEdgesWithoutHarm) {
    for (BallLook look : AllLooks) {
        Image img(40, 30, Canvas);
        // The centre is outside the picture, yet the ball reaches in to about x = 9, so it has to
        // be clipped rather than skipped. The next ball hangs over the lower right corner in the
        // same way.
        paintBall(img, ball(-3.5, 2, 12.6, 0xFFFFFF, look, 9));
        paintBall(img, ball(39.5, 29.5, 12.6, 0xFFFFFF, look, 9));
        paintBall(img, ball(1e9, -1e9, 12.6, 0xFFFFFF, look, 9));
        // NaN makes ordered comparisons false and has no defined conversion to int, so a bounds
        // test written as a comparison can let it through. The far-off ball before it tests huge
        // but finite coordinates.
        paintBall(img, ball(std::nan(""), 5, 12.6, 0xFFFFFF, look, 9));
        EXPECT_EQ(img.pixels.size(), 40u * 30u);
    }
}

TEST(BallArt, PlainIsTheSimulatorsFlatDisc) {
    for (double x : {20.0, 20.25, 19.5}) {
        Image img(40, 40, Canvas);
        const BallDrawing b = ball(x, 20.75, 7.3, 0x0000FF, BallLook::Plain);
        paintBall(img, b);
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i) {
                const double dx = i - b.x, dy = j - b.y;
                // Plain has a hard edge that includes the rim itself. With x = 20 and radius 7.3
                // the limit is 53.29: pixel (20, 28) has dy 7.25, squared 52.56, and takes the
                // ball's colour, while (20, 13) has dy -7.75, squared 60.06, and stays canvas.
                const uint32_t want = dx * dx + dy * dy <= b.radius * b.radius ? 0x0000FFu : Canvas;
                ASSERT_EQ(static_cast<uint32_t>(img.pixelAt(i, j)), want) << i << "," << j;
            }
    }
}

TEST(BallArt, RimIsAntiAliasedAndTheInsideIsNot) {
    Image img(60, 60, Canvas);
    const BallDrawing b = ball(30.3, 29.6, 12.6, 0x1E20D6, BallLook::Solid);  // red
    paintBall(img, b);
    int blended = 0, rimPixels = 0;
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 60; ++i) {
            const double d = distanceFrom(b, i, j);
            const uint32_t c = static_cast<uint32_t>(img.pixelAt(i, j));
            // A ring 0.8 wide just inside the radius, from 11.7 to 12.5 here. Its area is about 61
            // pixels, so the later demand for more than 30 shows that the ring was really sampled.
            if (d > b.radius - 0.9 && d < b.radius - 0.1) {
                ++rimPixels;
                // Part canvas, part ball: more red than the cloth, more green than the ball.
                if (channelR(c) > channelR(Canvas) + 8 && channelG(c) > 40) ++blended;
            }
            // Stopping 1.5 short of the radius leaves out the blended rim. The green limit of 110
            // lies below the canvas's 122, so bare cloth showing through would fail.
            if (d < b.radius - 1.5 && (i - b.x) + (j - b.y) > 0) {  // the lower right, away from the highlight
                EXPECT_LT(channelG(c), 110) << "no cloth shows inside the ball at " << i << "," << j;
            }
        }
    ASSERT_GT(rimPixels, 30);
    // Cross-multiplied to stay in integers: more than 80 percent must be blended. With 60 rim
    // pixels, 48 gives 480 against 480 and fails, while 49 passes.
    EXPECT_GT(blended * 10, rimPixels * 8) << blended << " of " << rimPixels << " rim pixels blended";
}

TEST(BallArt, ShadedWithAHighlightUpAndToTheLeft) {
    for (uint32_t colour : {PoolBallColour(3), PoolBallColour(8), SnookerBallColour(SnookerBall::Green)}) {
        Image img(60, 60, Canvas);
        const BallDrawing b = ball(30, 30, 14, colour, BallLook::Solid);
        paintBall(img, b);
        // The start values lie outside the possible brightness range of 0 to 765, so the first
        // pixel examined replaces both.
        int bestI = 0, bestJ = 0, best = -1, darkest = 1000;
        for (int j = 0; j < 60; ++j)
            for (int i = 0; i < 60; ++i) {
                // Rim pixels mix with the canvas and could pass for the brightest or darkest part
                // of the ball, so they are skipped.
                if (distanceFrom(b, i, j) > b.radius - 1.5) continue;
                const uint32_t c = static_cast<uint32_t>(img.pixelAt(i, j));
                // The strict comparison keeps the first of equally bright pixels in row order, the
                // topmost and then the leftmost. The commas put all three updates under the one
                // condition.
                if (brightness(c) > best) best = brightness(c), bestI = i, bestJ = j;
                darkest = std::min(darkest, brightness(c));
            }
        SCOPED_TRACE("colour " + std::to_string(colour));
        EXPECT_LT(bestI, 30);
        EXPECT_LT(bestJ, 30);
        const uint32_t spot = static_cast<uint32_t>(img.pixelAt(bestI, bestJ));
        EXPECT_GE(channelR(spot), 190);  // near white, whatever the ball's colour
        EXPECT_GE(channelG(spot), 190);
        EXPECT_GE(channelB(spot), 190);
        // Shaded: the lower right is darker than the ball's own colour.
        const uint32_t far = static_cast<uint32_t>(img.pixelAt(39, 39));
        // The probe at (39, 39) is 12.73 from the centre: inside the radius of 14, but just past
        // the 12.5 limit of the scan above. Equal brightness is accepted.
        EXPECT_LE(brightness(far), brightness(colour));
        EXPECT_LT(darkest, best - 100);
    }
}

TEST(BallArt, StripedIsWhiteWithABandOfItsColour) {
    Image img(60, 60, Canvas);
    const BallDrawing b = ball(30, 30, 16, PoolBallColour(10), BallLook::Striped, 10);  // blue band
    paintBall(img, b);
    // The margin of 40 keeps the canvas from passing as blue, since its blue exceeds its red by
    // only 30.
    auto blue = [](uint32_t c) { return channelB(c) > channelR(c) + 40; };
    // Compares the channels with each other instead of asking for pure white, so a shaded, greyish
    // white still passes. The canvas fails with its red of 30.
    auto whitish = [](uint32_t c) {
        return channelR(c) > 90 && std::abs(channelR(c) - channelB(c)) < 30 && std::abs(channelG(c) - channelB(c)) < 30;
    };
    // The samples lie 10 and 12 pixels out along the horizontal middle, beyond half the radius of
    // 16, so the number circle does not cover them. The caps are sampled 12 above and below the
    // centre.
    for (int dx : {-12, -10, 10, 12}) EXPECT_TRUE(blue(static_cast<uint32_t>(img.pixelAt(30 + dx, 30)))) << dx;
    for (int dx : {-3, 0, 3}) {
        EXPECT_TRUE(whitish(static_cast<uint32_t>(img.pixelAt(30 + dx, 30 - 12)))) << "top cap " << dx;
        EXPECT_TRUE(whitish(static_cast<uint32_t>(img.pixelAt(30 + dx, 30 + 12)))) << "bottom cap " << dx;
    }
}

// Pixels of the number circle (inside half the radius, off the highlight) that are light and neutral.
int numberCircleLightPixels(const Image& img, const BallDrawing& b) {
    int n = 0;
    for (int j = 0; j < img.height; ++j)
        for (int i = 0; i < img.width; ++i) {
            if (distanceFrom(b, i, j) > b.radius * 0.45) continue;
            const uint32_t c = static_cast<uint32_t>(img.pixelAt(i, j));
            if (channelR(c) > 150 && channelG(c) > 150 && channelB(c) > 150) ++n;
        }
    return n;
}

// Counts dark pixels within 0.4 of the radius. On a black ball the body would count as ink if the
// circle were missing, so the result is only telling together with numberCircleLightPixels.
int darkInkPixels(const Image& img, const BallDrawing& b) {
    int n = 0;
    for (int j = 0; j < img.height; ++j)
        for (int i = 0; i < img.width; ++i)
            if (distanceFrom(b, i, j) < b.radius * 0.4 && brightness(static_cast<uint32_t>(img.pixelAt(i, j))) < 120) ++n;
    return n;
}

TEST(BallArt, NumberCircleWithTheNumberOnNumberedBalls) {
    // The third ball passes number 0 with the Eight look and must still show circle and digit, so
    // changing how 0 is handled must not blank it.
    const BallDrawing numbered[] = {ball(30, 30, 12.6, PoolBallColour(3), BallLook::Solid, 3),
                                 ball(30, 30, 12.6, PoolBallColour(12), BallLook::Striped, 12),
                                 ball(30, 30, 16, PoolBallColour(8), BallLook::Eight, 0)};
    for (const BallDrawing& b : numbered) {
        Image img(60, 60, Canvas);
        paintBall(img, b);
        SCOPED_TRACE("look " + std::to_string(static_cast<int>(b.look)));
        EXPECT_GT(numberCircleLightPixels(img, b), 40);
        EXPECT_GE(darkInkPixels(img, b), 7);  // the digits
    }
    // A solid without a number (a snooker ball) and the cue ball: no circle, no ink.
    const BallDrawing red = ball(30, 30, 12.6, SnookerBallColour(SnookerBall::Red), BallLook::Solid, 0);
    Image img(60, 60, Canvas);
    paintBall(img, red);
    EXPECT_LT(numberCircleLightPixels(img, red), 12);  // the highlight alone
    Image cue(60, 60, Canvas);
    const BallDrawing white = ball(30, 30, 12.6, PoolBallColour(0), BallLook::Cue, 0);
    paintBall(cue, white);
    // Only ink is checked on the cue ball: its own white would count as light pixels whether or
    // not a circle was drawn.
    EXPECT_EQ(darkInkPixels(cue, white), 0);
}

TEST(BallArt, ColoursCloseToTheClothStillDifferFromIt) {
    for (TableKind kind : {SnookerOriginal, PoolOriginal, PoolEnlarged}) {
        const Image table = renderEmptyTable(kind);
        const KindFacts& facts = kindFacts(kind);
        // Pocket indices start at 1. The point is the middle of the cloth moved 40 pixels to the
        // right, clear of the spot snooker has in the middle.
        const double x = (facts.pocketX[1] + facts.pocketX[3]) / 2.0 + 40, y = (facts.pocketY[1] + facts.pocketY[4]) / 2.0;
        const uint32_t cloth = static_cast<uint32_t>(table.pixelAt(static_cast<int>(x), static_cast<int>(y)));
        const uint32_t close[] = {PoolBallColour(6), PoolBallColour(8), PoolBallColour(7), PoolBallColour(4),
                                  SnookerBallColour(SnookerBall::Green), SnookerBallColour(SnookerBall::Black),
                                  SnookerBallColour(SnookerBall::Brown), SnookerBallColour(SnookerBall::Blue)};
        for (uint32_t colour : close) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " colour " + std::to_string(colour));
            EXPECT_GE(channelDistance(colour, cloth), 40);  // close to the cloth, yet a ball of its own
            // A fresh copy for each colour, so the balls do not pile up and table stays an
            // unpainted reference for the comparison below.
            Image img = table;
            const BallDrawing b = ball(x, y, facts.ballRadius, colour, BallLook::Solid);
            paintBall(img, b);
            // Where the highlight fades into a dark green ball, a few pixels pass close to
            // the cloth, as in a game; the ball as a whole stands apart.
            int inside = 0, apart = 0, same = 0;
            // The window reaches 20 pixels each way, which covers balls up to a radius of about
            // 20. A larger ball would be counted only in part.
            for (int j = static_cast<int>(y) - 20; j <= static_cast<int>(y) + 20; ++j)
                for (int i = static_cast<int>(x) - 20; i <= static_cast<int>(x) + 20; ++i)
                    if (distanceFrom(b, i, j) <= b.radius - 1) {
                        // Compares with the table pixel at the same place rather than with the one
                        // cloth sample, so variation in the table picture does not distort the
                        // result.
                        const int d = channelDistance(static_cast<uint32_t>(img.pixelAt(i, j)),
                                                      static_cast<uint32_t>(table.pixelAt(i, j)));
                        ++inside;
                        apart += d >= 12;
                        same += d == 0;
                    }
            EXPECT_EQ(same, 0);
            // More than 93 percent of the inner pixels must differ by at least 12: of 100 pixels,
            // 93 would fail and 94 pass.
            EXPECT_GT(apart * 100, inside * 93) << apart << " of " << inside;
        }
    }
}

TEST(BallArt, RealSets) {
    EXPECT_EQ(PoolBallColour(1), PoolBallColour(9));
    EXPECT_EQ(PoolBallColour(7), PoolBallColour(15));
    // Numbers outside 0 to 15 fall back to the colour of ball 0; -1 and 16 are the nearest on
    // either side.
    EXPECT_EQ(PoolBallColour(-1), PoolBallColour(0));
    EXPECT_EQ(PoolBallColour(16), PoolBallColour(0));
    // Stops at 8 because striped balls share the colours of solids, as 1 and 9 do above, and such
    // a pair has distance 0. That leaves 36 pairs to compare.
    for (int a = 0; a <= 8; ++a)
        for (int b = a + 1; b <= 8; ++b) EXPECT_GE(channelDistance(PoolBallColour(a), PoolBallColour(b)), 60) << a << " " << b;
    const SnookerBall set[] = {SnookerBall::Red, SnookerBall::Yellow, SnookerBall::Green, SnookerBall::Brown,
                               SnookerBall::Blue, SnookerBall::Pink, SnookerBall::Black, SnookerBall::White};
    // The a < b condition takes each pair once and leaves out a colour against itself, whose
    // distance of 0 would fail.
    for (SnookerBall a : set)
        for (SnookerBall b : set)
            if (a < b) {
                EXPECT_GE(channelDistance(SnookerBallColour(a), SnookerBallColour(b)), 60);
            }
    EXPECT_EQ(PoolBallLook(0), BallLook::Cue);
    EXPECT_EQ(PoolBallLook(5), BallLook::Solid);
    EXPECT_EQ(PoolBallLook(8), BallLook::Eight);
    EXPECT_EQ(PoolBallLook(13), BallLook::Striped);
}

// --- the lit cloth ---

const TableKind Kinds[] = {SnookerOriginal, SnookerEnlarged, PoolOriginal, PoolEnlarged};

TEST(LitCloth, OnlyOpenClothChangesAndAllOfItDiffersFromTheBuiltInPicture) {
    for (TableKind kind : Kinds) {
        const Image builtIn = renderEmptyTable(kind);
        const std::vector<uint8_t> mask = openClothMask(kind);
        ASSERT_EQ(mask.size(), builtIn.pixels.size());
        for (bool woven : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (woven ? " woven" : " felt"));
            // Lighting is tested on both cloths. Pixels off the open cloth are compared with the
            // picture that was lit, but open cloth is compared with the built-in picture even when
            // the base is woven.
            const Image base = woven ? renderWovenTable(kind) : builtIn;
            Image lit = base;
            lightCloth(lit, kind, 1234);
            size_t open = 0;
            for (size_t p = 0; p < mask.size(); ++p) {
                if (mask[p]) {
                    ++open;
                    // It is not enough that lighting changed the pixel: a woven pixel shifted by
                    // the light onto the built-in value would fail here.
                    ASSERT_NE(lit.pixels[p], builtIn.pixels[p]) << "open cloth pixel " << p;
                } else {
                    ASSERT_EQ(lit.pixels[p], base.pixels[p]) << "pixel " << p << " is not open cloth";
                }
            }
            EXPECT_GT(open * 2, builtIn.pixels.size());  // most of the picture is cloth
        }
    }
}

TEST(LitCloth, ProbesPocketsAndMarkingsAreNotOpenCloth) {
    for (TableKind kind : Kinds) {
        const KindFacts& facts = kindFacts(kind);
        const std::vector<uint8_t> mask = openClothMask(kind);
        // Row-major lookup, widened to size_t before multiplying. It has no bounds check, so
        // callers must pass points inside the picture.
        auto open = [&](int x, int y) { return mask[static_cast<size_t>(y) * facts.width + x] != 0; };
        // The three probe points must be closed on each kind of table. As the test above holds
        // lightCloth to open cloth, their pixels then survive lighting unchanged.
        EXPECT_FALSE(open(KindProbe.x, KindProbe.y));
        EXPECT_FALSE(open(TitleBarProbe.x, TitleBarProbe.y));
        EXPECT_FALSE(open(PoolEnlargedProbe.x, PoolEnlargedProbe.y));
        for (int s = 1; s <= 6; ++s) {
            // The pocket and a ring round it, its rim included.
            const int reach = static_cast<int>(facts.ballRadius) + 2;
            // Visits the square around the pocket and keeps the disc inside it. A ball radius of
            // 12.6, for instance, would truncate to 12 and give a reach of 14.
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (dx * dx + dy * dy <= reach * reach) {
                        ASSERT_FALSE(open(facts.pocketX[s] + dx, facts.pocketY[s] + dy)) << "pocket " << s;
                    }
        }
        // A marking: the spot in the middle of the cloth's length (snooker's blue, pool's none),
        // so check a line pixel instead: any pixel the built-in and woven tables agree on inside
        // the cloth's box is a marking, never open cloth.
        const Image felt = renderEmptyTable(kind), woven = renderWovenTable(kind);
        int markings = 0;
        for (int y = facts.pocketY[1] + 20; y < facts.pocketY[4] - 20; ++y)
            for (int x = facts.pocketX[1] + 20; x < facts.pocketX[3] - 20; ++x)
                if (felt.pixelAt(x, y) == woven.pixelAt(x, y)) {
                    ++markings;
                    ASSERT_FALSE(open(x, y)) << x << "," << y;
                }
        // Without this the loop could pass by finding no markings at all, for example if the two
        // pictures differed everywhere.
        EXPECT_GT(markings, 100);
    }
}

TEST(LitCloth, BrighterInTheMiddleDarkerTowardsTheRails) {
    for (TableKind kind : Kinds) {
        const KindFacts& facts = kindFacts(kind);
        Image lit = renderEmptyTable(kind);
        // Must be copied before lightCloth changes lit, since the change is measured against it.
        const Image felt = lit;
        lightCloth(lit, kind, 7);
        const std::vector<uint8_t> mask = openClothMask(kind);
        // Mean change in green of a 21 x 21 window at (x, y), over open cloth.
        auto change = [&](int x, int y) {
            long sum = 0, n = 0;
            for (int j = y - 10; j <= y + 10; ++j)
                for (int i = x - 10; i <= x + 10; ++i)
                    if (mask[static_cast<size_t>(j) * facts.width + i]) {
                        sum += channelG(lit.pixels[static_cast<size_t>(j) * facts.width + i]) -
                               channelG(felt.pixels[static_cast<size_t>(j) * facts.width + i]);
                        ++n;
                    }
            // A window without open cloth yields 0, which also avoids dividing by zero. Since 0 is
            // neither above 5 nor below -5, such a window fails the checks instead of passing
            // unnoticed.
            return n ? static_cast<double>(sum) / n : 0.0;
        };
        const int cx = facts.pocketX[2], cy = (facts.pocketY[1] + facts.pocketY[4]) / 2;
        SCOPED_TRACE("kind " + std::to_string(kind));
        EXPECT_GT(change(cx, cy), 5.0);                       // the middle lighter
        // The window is centred 20 pixels below the top middle pocket, so it spans rows 10 to 30
        // under it. The pocket's own pixels are not open cloth and drop out of the mean.
        EXPECT_LT(change(cx, facts.pocketY[2] + 20), -5.0);   // by the top rail darker
        EXPECT_LT(change(facts.pocketX[1] + 24, cy), -5.0);   // by the left rail darker
    }
}

TEST(LitCloth, DeterministicForASeedAndDifferentForAnother) {
    // b and c are copied from a before any lighting, so all three start from identical pixels and
    // only the seed can set them apart.
    Image a = renderEmptyTable(PoolOriginal), b = a, c = a;
    lightCloth(a, PoolOriginal, 99);
    lightCloth(b, PoolOriginal, 99);
    lightCloth(c, PoolOriginal, 100);
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_FALSE(a.pixels == c.pixels);
}

TEST(LitCloth, LeavesAPictureOfAnotherSizeOrKindAlone) {
    Image small(100, 100, Canvas);
    lightCloth(small, PoolOriginal, 1);
    EXPECT_EQ(small.pixels, std::vector<uint32_t>(100 * 100, Canvas));
    Image pool = renderEmptyTable(PoolOriginal);
    const Image before = pool;
    // The picture has a valid size here but no kind; the next call gives a real kind whose size
    // does not match. Either mismatch must leave the pixels untouched.
    lightCloth(pool, KindNone, 1);
    lightCloth(pool, SnookerEnlarged, 1);  // another size
    EXPECT_TRUE(pool.pixels == before.pixels);
}

// --- the player's drawing ---

TEST(AimDrawing, LineIsAntiAliasedAndOnlyNearItsSegment) {
    Image img(100, 60, Canvas);
    paintLine(img, 10.5, 20.25, 80.75, 45.5, 0xFFFFFF, 2.0);
    const double dx = 80.75 - 10.5, dy = 45.5 - 20.25, len = std::hypot(dx, dy);
    int full = 0, partial = 0;
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 100; ++i) {
            // Projects the pixel onto the line and clamps to the segment, so beyond an end the
            // distance is taken to the end point. For pixel (45, 33), t is about 0.493, the
            // nearest point about (45.11, 32.69) and d about 0.33, so it must be fully white.
            const double t = std::clamp(((i - 10.5) * dx + (j - 20.25) * dy) / (len * len), 0.0, 1.0);
            const double d = std::hypot(i - (10.5 + t * dx), j - (20.25 + t * dy));
            const uint32_t c = static_cast<uint32_t>(img.pixelAt(i, j));
            // Half the width of 2 plus 0.6 for the soft edge. Between 0.4 and 1.6 no exact colour
            // is required; the count of partial pixels covers that zone.
            if (d > 1.0 + 0.6) {
                ASSERT_EQ(c, Canvas) << i << "," << j;
            } else if (d < 0.4) {
                EXPECT_EQ(c, 0xFFFFFFu) << i << "," << j;
            }
            if (c == 0xFFFFFFu) ++full;
            else if (c != Canvas) ++partial;
        }
    EXPECT_GT(full, 60);
    EXPECT_GT(partial, 60);
}

TEST(AimDrawing, CueIsATaperedStickWithAChalkedTipAndADarkButt) {
    Image img(300, 80, Canvas);
    paintCue(img, 20, 40, 280, 40);  // tip on the left
    auto at = [&](int x, int y) { return static_cast<uint32_t>(img.pixelAt(x, y)); };
    EXPECT_GT(channelB(at(21, 40)), channelR(at(21, 40)) + 40);     // blue chalk
    EXPECT_GT(brightness(at(26, 40)), 560);                          // ivory ferrule
    EXPECT_GT(channelR(at(100, 40)), channelB(at(100, 40)) + 60);    // maple
    EXPECT_LT(brightness(at(240, 40)), 300);                         // dark butt
    // Tapered: wider at the butt than at the tip.
    auto width = [&](int x) {
        int n = 0;
        // Adds 1 for each changed pixel in the column, so blended edge pixels count towards the
        // width as well.
        for (int y = 0; y < 80; ++y) n += at(x, y) != Canvas;
        return n;
    };
    // Column 30 is 10 pixels behind the tip and column 260 is 20 before the butt end, so the gap
    // between 7 and 10 shows the taper.
    EXPECT_LE(width(30), 7);
    EXPECT_GE(width(260), 10);
    // Nothing beyond its ends.
    for (int y = 0; y < 80; ++y) {
        // Columns 18 and 282 are two pixels past the ends, which leaves one column at each end for
        // a soft edge.
        EXPECT_EQ(at(18, y), Canvas);
        EXPECT_EQ(at(282, y), Canvas);
    }
}

TEST(AimDrawing, DegenerateInputsPaintNothingOrLittle) {
    Image img(50, 50, Canvas);
    // With both ends equal there is no direction, and dividing by the length would divide by zero.
    // The cue on the next line is just as short.
    paintLine(img, 10, 10, 10, 10, 0xFFFFFF, 0.0);
    paintCue(img, 10, 10, 10, 10);
    // Has to come before the long line below, which does paint on this same picture.
    EXPECT_EQ(img.pixels, std::vector<uint32_t>(50 * 50, Canvas));
    // The segment is billions of pixels long, so walking it step by step would take far too long;
    // the work has to be limited to the picture. It runs along x = y and passes exactly through
    // (25, 25), hence full white there.
    paintLine(img, -1e9, -1e9, 1e9, 1e9, 0xFFFFFF, 1.0);  // across the picture, clipped
    EXPECT_EQ(img.pixelAt(25, 25), 0xFFFFFF);
}

}  // namespace
}  // namespace velmora
