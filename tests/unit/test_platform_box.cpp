// The one rectangle of pixels (platform/box.h): left and top inside, right and
// bottom the first outside, so the boxes the layers hand each other meet
// without a gap or an overlap, and a box clipped away holds nothing.
#include <gtest/gtest.h>

#include "platform/box.h"

namespace velmora {
namespace {

TEST(Box, RightAndBottomAreTheFirstPixelsOutside) {
    const Box b = Box::at(10, 20, 3, 2);
    EXPECT_EQ(b, (Box{10, 20, 13, 22}));
    EXPECT_EQ(Box::spanning(10, 20, 12, 21), b);
    EXPECT_EQ(b.pixels(), 6);
    EXPECT_TRUE(b.contains(10, 20));
    EXPECT_TRUE(b.contains(12, 21));
    EXPECT_FALSE(b.contains(13, 21));
    EXPECT_FALSE(b.contains(12, 22));
    EXPECT_FALSE(b.contains(9, 20));
    // Two boxes side by side share no pixel and leave none out.
    const Box next = Box::at(13, 20, 4, 2);
    EXPECT_TRUE(b.clippedTo(next).empty());
    EXPECT_EQ(b.width() + next.width(), (Box{10, 20, 17, 22}.width()));
}

TEST(Box, ClippedAwayOrInvertedHoldsNothing) {
    struct Case {
        Box box, area;
        Box clipped;
        int width, height;
    };
    const Case cases[] = {
        {{-5, -5, 10, 10}, {0, 0, 800, 462}, {0, 0, 10, 10}, 10, 10},   // over the window's corner
        {{790, 450, 900, 500}, {0, 0, 800, 462}, {790, 450, 800, 462}, 10, 12},
        {{900, 10, 950, 20}, {0, 0, 800, 462}, {900, 10, 800, 20}, 0, 10},  // wholly right of it
        {{5, 5, 5, 9}, {0, 0, 800, 462}, {5, 5, 5, 9}, 0, 4},               // no column
    };
    for (const Case& c : cases) {
        const Box got = c.box.clippedTo(c.area);
        EXPECT_EQ(got, c.clipped) << c.box.left << "," << c.box.top;
        EXPECT_EQ(got.width(), c.width);
        EXPECT_EQ(got.height(), c.height);
        EXPECT_EQ(got.empty(), c.width == 0 || c.height == 0);
        EXPECT_EQ(got.pixels(), static_cast<long long>(c.width) * c.height);
    }
}

TEST(Box, UnitedHoldsBothAndAnEmptyBoxAddsNothing) {
    const Box a{10, 20, 13, 22}, b{30, 5, 31, 21};
    EXPECT_EQ(a.unitedWith(b), (Box{10, 5, 31, 22}));
    EXPECT_EQ(b.unitedWith(a), a.unitedWith(b));
    // An empty box, even one far away or inverted, does not stretch the other.
    EXPECT_EQ(a.unitedWith(Box{500, 500, 500, 900}), a);
    EXPECT_EQ((Box{900, 10, 800, 20}).unitedWith(a), a);
    EXPECT_EQ((Box{900, 10, 800, 20}).orNone(), Box{});
    EXPECT_EQ(a.orNone(), a);
}

}  // namespace
}  // namespace velmora
