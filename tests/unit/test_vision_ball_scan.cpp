// The whole-table ball scan on synthetic pictures: every ball found where it
// lies, the cue ball's colour told apart, and what is not one ball passed over.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_aim_fixture.h"
#include "ball_art.h"
#include "vision/ball_scan.h"

namespace velmora {
namespace {

using testing::clothImage;

struct Disc {
    double x, y;
    uint32_t colour;
};

// As the simulator draws a ball: every pixel whose centre lies within R.
void paintDisc(Image& img, const Disc& d, double R) {
    for (int j = static_cast<int>(std::floor(d.y - R)); j <= static_cast<int>(std::ceil(d.y + R)); ++j)
        for (int i = static_cast<int>(std::floor(d.x - R)); i <= static_cast<int>(std::ceil(d.x + R)); ++i)
            if ((i - d.x) * (i - d.x) + (j - d.y) * (j - d.y) <= R * R) img.set(i, j, d.colour);
}

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = rgb(200, 20, 20);
constexpr uint32_t Yellow = rgb(240, 200, 20);

// The snooker table's cloth: x 37..763, y 60..428.
BallScanInput snookerCloth(float radius = 10.2f) { return BallScanInput{Box::spanning(37, 60, 763, 428), radius, White, 48}; }

struct Scan {
    Image reference = clothImage(800, 462);
    Image capture = reference;
    TableBalls out;

    void run(const BallScanInput& in) { scanBalls(capture, reference, in, out); }
    // The index of the ball found within `reach` of (x, y), or -1.
    int near(double x, double y, double reach = 1.5) const {
        for (int k = 0; k < out.count; ++k)
            if (std::hypot(out.x[k] - x, out.y[k] - y) <= reach) return k;
        return -1;
    }
};

TEST(VisionBallScan, FindsEveryBallWhereverItLiesOnTheCloth) {
    // Fractional centres over the whole cloth, beside the cushions too, and two
    // balls touching at an angle.
    const std::vector<Disc> balls = {
        {400, 240, White},     {120.3, 100.6, Red},  {700.5, 300.25, Yellow}, {47.2, 70.1, Red},
        {753, 418, Red},       {47.5, 418.5, Yellow}, {600.75, 69.9, Red},   {250, 350, Red},
        {264.4, 364.4, Yellow},  // touching the one before, 45° off
    };
    Scan s;
    for (const Disc& d : balls) paintDisc(s.capture, d, 10.2);
    s.run(snookerCloth());
    EXPECT_TRUE(!s.out.scanned && s.out.cue == -1);  // the caller's to decide
    ASSERT_EQ(s.out.count, static_cast<int>(balls.size()));
    for (const Disc& d : balls) {
        SCOPED_TRACE(::testing::Message() << d.x << "," << d.y);
        const int k = s.near(d.x, d.y);
        ASSERT_GE(k, 0);
        // Only the white one has the cue ball's colour.
        EXPECT_EQ(s.out.cueShare[k], d.colour == White ? 100 : 0);
    }
}

TEST(VisionBallScan, EveryPositionOfABallHoldsAProbeNearItsCentre) {
    // Swept over one grid cell in tenths of a pixel, per kind radius: the ball
    // is found, within a pixel.
    for (float radius : {10.2f, 13.2f, 12.6f, 16.0f}) {
        const int step = ballScanStep(radius);
        SCOPED_TRACE(radius);
        int missed = 0;
        Scan s;
        for (int fy = 0; fy < step * 10; fy += 3)
            for (int fx = 0; fx < step * 10; fx += 3) {
                const Disc d{300 + fx / 10.0, 200 + fy / 10.0, Red};
                paintDisc(s.capture, d, radius);
                s.run(snookerCloth(radius));
                if (s.out.count != 1 || s.near(d.x, d.y) < 0) ++missed;
                s.capture = s.reference;
            }
        EXPECT_EQ(missed, 0);
    }
}

TEST(VisionBallScan, PassesOverWhatIsNotOneBall) {
    Scan s;
    // The cue stick, a thin aiming line, a speck, a ball of twice the size, a
    // ball in a pocket (off the cloth), and one real ball.
    for (int y = 200; y < 208; ++y)
        for (int x = 100; x < 360; ++x) s.capture.set(x, y, rgb(180, 140, 90));
    for (int x = 420; x < 700; ++x) s.capture.set(x, 150 + (x - 420) / 4, White);
    s.capture.set(500, 380, Red);
    paintDisc(s.capture, {600, 330, Yellow}, 20.4);
    paintDisc(s.capture, {30, 52, White}, 10.2);
    paintDisc(s.capture, {200, 300, Red}, 10.2);
    s.run(snookerCloth());
    ASSERT_EQ(s.out.count, 1);
    EXPECT_EQ(s.near(200, 300), 0);
}

TEST(VisionBallScan, NeverReportsACentreBetweenBallsInARow) {
    // Balls touching along a row (a rack's edge): a chord across them is
    // longer than a ball, so such centres are refused; whatever is reported
    // is one of the balls.
    Scan s;
    std::vector<Disc> row;
    for (int k = 0; k < 5; ++k) row.push_back({300 + 20.4 * k, 250, k % 2 ? Red : Yellow});
    for (const Disc& d : row) paintDisc(s.capture, d, 10.2);
    s.run(snookerCloth());
    for (int k = 0; k < s.out.count; ++k) {
        bool onABall = false;
        for (const Disc& d : row) onABall |= std::hypot(s.out.x[k] - d.x, s.out.y[k] - d.y) <= 1.5;
        EXPECT_TRUE(onABall) << s.out.x[k] << "," << s.out.y[k];
    }
}

// Touching balls are told apart: a row and a column of five, a triangle rack
// of fifteen, and a pair at 30°, with the aiming line and the cue stick beside
// them. Every ball is found, within a pixel and a half of its centre, and nothing else.
TEST(VisionBallScan, FindsEveryBallOfACluster) {
    struct Layout {
        const char* name;
        std::vector<Disc> balls;
    };
    const double d = 2 * 10.2 + 0.05;  // touching, rims a twentieth apart
    std::vector<Layout> layouts;
    Layout row{"row", {}}, column{"column", {}}, rack{"rack", {}}, pair{"pair", {}};
    for (int k = 0; k < 5; ++k) row.balls.push_back({300.3 + d * k, 250.4, k % 2 ? Red : Yellow});
    for (int k = 0; k < 5; ++k) column.balls.push_back({400.6, 100.2 + d * k, k % 2 ? Red : Red});
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k <= r; ++k)
            rack.balls.push_back({500.2 + r * d * std::sqrt(3.0) / 2, 240.7 + (k - r / 2.0) * d, (r + k) % 2 ? Red : Yellow});
    pair.balls = {{200.5, 200.5, Red}, {200.5 + d * std::cos(0.5236), 200.5 + d * std::sin(0.5236), Red}};
    layouts = {row, column, rack, pair};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        Scan s;
        for (const Disc& b : l.balls) paintDisc(s.capture, b, 10.2);
        // The game's aiming marks beside the first ball: the line from far off
        // ending on it and the cue stick's tip pointing at it.
        const Disc& first = l.balls.front();
        paintLine(s.capture, first.x - 150, first.y + 90, first.x, first.y, White, 2.0);
        paintCue(s.capture, first.x - 30, first.y + 40, first.x - 200, first.y + 150);
        s.run(snookerCloth());
        // Every ball, also one inside a full rack, six others all round it,
        // whose rim shows only in the specks of cloth between them.
        for (const Disc& b : l.balls) EXPECT_GE(s.near(b.x, b.y), 0) << b.x << "," << b.y;
        EXPECT_EQ(s.out.count, static_cast<int>(l.balls.size()));
        // Nothing but balls.
        for (int k = 0; k < s.out.count; ++k) {
            bool onABall = false;
            for (const Disc& b : l.balls) onABall |= std::hypot(s.out.x[k] - b.x, s.out.y[k] - b.y) <= 1.5;
            EXPECT_TRUE(onABall) << s.out.x[k] << "," << s.out.y[k];
        }
    }
}

TEST(VisionBallScan, EmptyTableNoRadiusAndTooManyBalls) {
    Scan s;
    s.run(snookerCloth());
    EXPECT_EQ(s.out.count, 0);

    paintDisc(s.capture, {200, 300, Red}, 10.2);
    s.run(snookerCloth(0.0f));
    EXPECT_EQ(s.out.count, 0);

    // A grid of 40 balls: the first 32 are kept.
    Scan full;
    for (int k = 0; k < 40; ++k) paintDisc(full.capture, {80.0 + 80 * (k % 8), 100.0 + 60 * (k / 8), Red}, 10.2);
    full.run(snookerCloth());
    EXPECT_EQ(full.out.count, TableBalls::Max);
}

// The cue ball among the balls found: the whitest with enough cue-ball
// pixels, the aimed ball (within a radius of the aimed point) left out.
TEST(VisionBallScan, CueBallIsTheWhitestButTheAimedOne) {
    struct Case {
        const char* what;
        int ax, ay;
        int expected;
    };
    // 0: white at (100, 100); 1: whiter still at (200, 100); 2: too little white at (300, 100).
    TableBalls balls;
    balls.count = 3;
    const int16_t xs[3] = {100, 200, 300};
    const uint8_t shares[3] = {90, 95, CueShareNeeded - 1};
    for (int k = 0; k < 3; ++k) {
        balls.x[k] = xs[k];
        balls.y[k] = 100;
        balls.cueShare[k] = shares[k];
    }
    const Case cases[] = {
        {"the whitest", 500, 400, 1},
        {"the whitest is aimed at", 205, 105, 0},
        {"a radius away is another ball", 210, 100, 1},
        {"just inside a radius is the aimed one", 209, 100, 0},
        {"too little white never counts", 100, 100, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(cueBallOf(balls, c.ax, c.ay, 10.0f), c.expected) << c.what;
    balls.count = 1;
    EXPECT_EQ(cueBallOf(balls, 100, 100, 10.0f), -1);
}

}  // namespace
}  // namespace velmora
