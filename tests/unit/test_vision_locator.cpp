// The locator's core on its own: it reads only the box it is given, and a box
// of the locate's reach gives what a copy of the whole window gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "test_aim_fixture.h"
#include "vision/locator.h"

namespace velmora {
namespace {

using testing::AimFixture;
using testing::KindRadius;

// The whole window as the box, as every locate compared before it copied a box.
LocateResult locateInWholeWindow(AimFixture& f, Point start, int trigger) {
    Image whole;
    f.desk.captureScreen(f.left(), f.top(), f.state.captureWidth, f.state.captureHeight, whole);
    const int kind = f.state.currentKind;
    float radius = f.state.markRadius;
    LocateInput in;
    in.box = &whole;
    in.reference = &f.pictures.reference[static_cast<size_t>(kind)];
    in.start = start;
    in.kindRadius = KindRadius[kind];
    in.band = kindFacts(kind).band;
    in.bandApplies = [trigger] { return trigger == TriggerAutomatic; };
    in.workingRadius = &radius;
    return locateInBox(in);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random scenes of discs, bars and runs around the start, some reaching to the
// window's border, in every kind and trigger mode: the box copy and the whole
// window give the same outcome, centre and radius.
TEST(VisionLocator, BoxOfTheReachGivesTheWholeWindowsResult) {
    std::mt19937 rng(12);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int found = 0, scenes = 0;
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        AimFixture f(static_cast<TableKind>(kind));
        const int w = f.state.captureWidth, h = f.state.captureHeight;
        const Image& empty = f.pictures.reference[static_cast<size_t>(kind)];
        for (int n = 0; n < 120; ++n, ++scenes) {
            // Mostly inside, sometimes against the window's border.
            const Point centre{n % 7 == 0 ? pick(-8, 20) : pick(20, w - 20),
                               n % 11 == 0 ? pick(h - 20, h + 8) : pick(20, h - 20)};
            f.disc(centre.x + pick(0, 9) / 10.0, centre.y + pick(0, 9) / 10.0, KindRadius[kind] + pick(-12, 12) / 10.0);
            for (int s = pick(0, 3); s > 0; --s) {
                const int x = centre.x + pick(-40, 40), y = centre.y + pick(-40, 40);
                switch (pick(0, 3)) {
                    case 0: f.disc(x, y, KindRadius[kind] + pick(-30, 30) / 10.0, 0x2040A0); break;
                    case 1: f.rect(x - pick(0, 60), y, x + pick(0, 60), y + pick(0, 2)); break;
                    case 2: f.rect(x, y - pick(0, 60), x + pick(0, 2), y + pick(0, 60)); break;
                    default: f.rect(x - pick(0, 14), y - pick(0, 14), x + pick(0, 14), y + pick(0, 14)); break;
                }
            }
            const int trigger = pick(0, 2);
            f.ui.trigger = trigger;
            const Point start{centre.x + pick(-4, 4), centre.y + pick(-4, 4)};
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " scene " << n << " start " << start.x << ","
                                              << start.y);
            f.state.markRadius = 3.5f;
            const LocateResult whole = locateInWholeWindow(f, start, trigger);
            const Point got = f.locate(start.x, start.y);
            ASSERT_EQ(f.state.ballFound, whole.found);
            ASSERT_TRUE(sameBits(f.state.markRadius, whole.radius));
            switch (whole.outcome) {
                case LocateOutcome::OnTable: ASSERT_EQ(got, f.screen(start.x, start.y)); break;
                case LocateOutcome::NoEdge: ASSERT_EQ(got, (Point{0, 0})); break;
                default: ASSERT_EQ(got, f.screen(whole.centre.x, whole.centre.y)); break;
            }
            found += whole.found;
            // Back to the empty table around the scene.
            for (int y = centre.y - 110; y <= centre.y + 110; ++y)
                for (int x = centre.x - 110; x <= centre.x + 110; ++x)
                    if (empty.contains(x, y)) f.unmark(x, y);
        }
    }
    // The scenes reach every outcome, not only the easy ones.
    EXPECT_GT(found, scenes / 10);
    EXPECT_LT(found, scenes * 9 / 10);
}

TEST(VisionLocator, ReadsOutsideTheBoxCountAsOffPicture) {
    // A ball whose right edge lies beyond a box cut too small: the right scan
    // runs into the off-box area, which the reference has and the box lacks,
    // so it finds no edge; with the box of the reach the ball is found.
    AimFixture f;
    f.disc(300, 200, 10.2);
    Image whole;
    f.desk.captureScreen(f.left(), f.top(), f.state.captureWidth, f.state.captureHeight, whole);
    Point start{300, 200};
    auto locateIn = [&](Box b) {
        Image box(b.width(), b.height());
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) box.set(x, y, static_cast<uint32_t>(whole.pixelAt(b.left + x, b.top + y)));
        LocateInput in;
        in.box = &box;
        in.boxOrigin = Point{b.left, b.top};
        in.reference = &f.pictures.reference[SnookerOriginal];
        in.start = start;
        in.kindRadius = KindRadius[SnookerOriginal];
        in.band = kindFacts(SnookerOriginal).band;
        // The chord rules alone: the second look would find the ball from the
        // outline it has inside the box.
        in.secondLook = false;
        return locateInBox(in);
    };
    EXPECT_EQ(locateIn(locateReach(start)).outcome, LocateOutcome::Found);
    EXPECT_EQ(locateIn(Box{250, 150, 305, 251}).outcome, LocateOutcome::NoEdge);
    // The radius row alone cut short: the measurement runs off the box's edge
    // and finds no cloth there.
    // (The pointed row 195 is a shorter chord, whose edge lies inside the box.)
    start = Point{300, 195};
    EXPECT_EQ(locateIn(Box{250, 140, 311, 251}).outcome, LocateOutcome::RadiusLimit);
    EXPECT_EQ(locateIn(locateReach(start)).outcome, LocateOutcome::Found);
    // An empty box: the pointed pixel, inside the reference, is foreign, and so is every probe.
    EXPECT_EQ(locateIn(Box{}).outcome, LocateOutcome::NoEdge);
}

}  // namespace
}  // namespace velmora
