// The built-in empty tables: sizes, probe colours, pockets, determinism.
#include <gtest/gtest.h>

#include <cstdio>

#include "assets/table_art.h"

namespace velmora {
namespace {

struct KindCase {
    TableKind kind;
    int width, height;
    uint32_t kindColour;  // at (400, 30)
    float ballRadius;
    int pocketX[6], pocketY[6];
};

// The recognised layouts as the game draws them: window size, the colour the
// kind probe reads, the ball radius and the six pocket centres.
const KindCase Kinds[] = {
    {SnookerOriginal, 800, 462, 0x1A394E, 10.2f, {35, 400, 765, 35, 400, 765}, {58, 50, 58, 430, 438, 430}},
    {SnookerEnlarged, 1024, 587, 0x4F598D, 13.2f, {44, 513, 981, 44, 513, 981}, {67, 58, 67, 544, 553, 544}},
    {PoolOriginal, 800, 464, 0x415C94, 12.6f, {56, 400, 743, 56, 400, 743}, {81, 72, 81, 412, 418, 412}},
    {PoolEnlarged, 1024, 588, 0x161310, 16.0f, {72, 512, 952, 72, 512, 952}, {95, 83, 95, 520, 530, 520}},
};

void PrintTo(const KindCase& k, std::ostream* os) { *os << "kind " << static_cast<int>(k.kind); }

constexpr uint32_t TitleBar = 0x7C5B0F;

std::string hex(int32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(c));
    return buf;
}

// Every pixel within `radius` of (x, y) has `colour`: the probe lands on a
// painted region, not on a lone pixel, so it holds when the game window is a
// pixel off from where it is expected.
void expectRegion(const Image& img, int x, int y, int radius, uint32_t colour, const char* what) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            EXPECT_EQ(hex(img.pixelAt(x + dx, y + dy)), hex(static_cast<int32_t>(colour)))
                << what << " at (" << x + dx << ", " << y + dy << ")";
}

class EmptyTable : public ::testing::TestWithParam<KindCase> {};

TEST_P(EmptyTable, HasTheLayoutSizeAndProbeColours) {
    const KindCase& k = GetParam();
    const Image img = renderEmptyTable(k.kind);
    ASSERT_EQ(img.width, k.width);
    ASSERT_EQ(img.height, k.height);
    ASSERT_EQ(img.pixels.size(), static_cast<size_t>(k.width) * k.height);
    expectRegion(img, 400, 30, 2, k.kindColour, "kind probe");
    expectRegion(img, 10, 15, 2, TitleBar, "title bar probe");
    if (k.kind == PoolEnlarged) expectRegion(img, 36, 150, 2, 0x265A9A, "pool-enlarged probe");
}

TEST_P(EmptyTable, PocketsAreBlackDiscsCentredOnThePocketTableAndWiderThanABall) {
    const KindCase& k = GetParam();
    const Image img = renderEmptyTable(k.kind);
    for (int s = 0; s < 6; ++s) {
        const int x = k.pocketX[s], y = k.pocketY[s];
        SCOPED_TRACE("pocket slot " + std::to_string(s + 1));
        ASSERT_EQ(img.pixelAt(x, y), static_cast<int32_t>(PocketColour));
        // Runs of pocket colour from the centre in the four directions.
        auto run = [&](int dx, int dy) {
            int d = 0;
            while (img.pixelAt(x + (d + 1) * dx, y + (d + 1) * dy) == static_cast<int32_t>(PocketColour)) ++d;
            return d;
        };
        const int left = run(-1, 0), right = run(1, 0), up = run(0, -1), down = run(0, 1);
        EXPECT_EQ(left, right);
        EXPECT_EQ(up, down);
        EXPECT_GT(left, k.ballRadius);
        EXPECT_GT(up, k.ballRadius);
    }
}

TEST_P(EmptyTable, IsTheSameOnEveryRender) {
    const KindCase& k = GetParam();
    const Image a = renderEmptyTable(k.kind);
    const Image b = renderEmptyTable(k.kind);
    EXPECT_TRUE(a.pixels == b.pixels);
}

TEST_P(EmptyTable, ClothIsGreenAndTextured) {
    // Players are told to keep the 8/9-ball cloth green; both games' cloth is
    // green, and it carries a fine texture rather than one flat colour.
    const KindCase& k = GetParam();
    const Image img = renderEmptyTable(k.kind);
    const int cx = (k.pocketX[0] + k.pocketX[2]) / 2, cy = (k.pocketY[0] + k.pocketY[3]) / 2;
    int distinct = 0;
    int32_t previous = -2;
    for (int dx = -40; dx <= 40; ++dx) {
        const int32_t c = img.pixelAt(cx + dx, cy + 25);
        const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        ASSERT_GT(g, r + 40) << "at x " << cx + dx;
        ASSERT_GT(g, b + 30) << "at x " << cx + dx;
        if (c != previous) ++distinct;
        previous = c;
    }
    EXPECT_GT(distinct, 10);
}

TEST_P(EmptyTable, WovenVariantDiffersOnlyOnTheCloth) {
    // The simulator's other cloth: recognised as the same kind, matched by the
    // built-in picture nowhere on the open cloth.
    const KindCase& k = GetParam();
    const Image plain = renderEmptyTable(k.kind);
    const Image woven = renderWovenTable(k.kind);
    ASSERT_EQ(woven.width, plain.width);
    ASSERT_EQ(woven.height, plain.height);
    EXPECT_TRUE(woven.pixels == renderWovenTable(k.kind).pixels);
    expectRegion(woven, 400, 30, 2, k.kindColour, "kind probe");
    expectRegion(woven, 10, 15, 2, TitleBar, "title bar probe");
    if (k.kind == PoolEnlarged) expectRegion(woven, 36, 150, 2, 0x265A9A, "pool-enlarged probe");

    // Pocket centres bound the cloth; a ball never rests within 30 pixels of them.
    const int x0 = k.pocketX[0], x1 = k.pocketX[2], y0 = k.pocketY[1], y1 = k.pocketY[4];
    long long open = 0, changed = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const bool differs = woven.pixelAt(x, y) != plain.pixelAt(x, y);
            if (x <= x0 || x >= x1 || y <= y0 || y >= y1) {
                ASSERT_FALSE(differs) << "outside the cloth at (" << x << ", " << y << ")";
            } else if (x >= x0 + 30 && x <= x1 - 30 && y >= y0 + 30 && y <= y1 - 30) {
                ++open;
                changed += differs ? 1 : 0;
            }
        }
    }
    for (int s = 0; s < 6; ++s) EXPECT_EQ(woven.pixelAt(k.pocketX[s], k.pocketY[s]), static_cast<int32_t>(PocketColour));
    // Only the markings (lines and spots) keep their bytes: well under 2%.
    EXPECT_GT(changed * 100, open * 98) << changed << " of " << open << " open-cloth pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyTable, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return "Kind" + std::to_string(static_cast<int>(info.param.kind)); });

TEST(EmptyTables, NoKindShowsAnotherKindsProbeColour) {
    for (const KindCase& shown : Kinds) {
        const Image img = renderEmptyTable(shown.kind);
        for (const KindCase& other : Kinds) {
            if (other.kind == shown.kind) continue;
            EXPECT_NE(img.pixelAt(400, 30), static_cast<int32_t>(other.kindColour))
                << "kind " << int(shown.kind) << " reads as kind " << int(other.kind);
        }
    }
}

TEST(EmptyTables, UnknownKindGivesAnEmptyPicture) {
    for (int kind : {0, 5, 255}) {
        const Image img = renderEmptyTable(static_cast<TableKind>(kind));
        EXPECT_EQ(img.width, 0);
        EXPECT_EQ(img.height, 0);
        EXPECT_TRUE(img.pixels.empty());
    }
}

}  // namespace
}  // namespace velmora
