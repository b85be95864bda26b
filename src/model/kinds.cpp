// The one table of table-layout facts.
#include "model/kinds.h"

#include <algorithm>
#include <cmath>

#include "model/texts.h"

namespace velmora {

namespace {

constexpr int16_t D = PocketCorrection;
// Every layout's cue ball is white.
constexpr uint32_t CueBallWhite = 0xFFFFFF;

const KindFacts Kinds[5] = {
    {0, 0, 0, {}, {}, 0.0f, {1.0f, 0.0f}, 0, 0, "", "", text::StatusInitial},
    {800, 462, ColourSnookerOriginal,
     {0, 35, 400, 765, 35, 400, 765}, {0, 58, 50, 90 - D, 430, 438, 398 + D},
     10.2f, {10.0f, 11.0f}, 2, CueBallWhite,
     "table1.bmp", "learned-table1.bin", text::StatusSnookerOriginal},
    {1024, 587, ColourSnookerEnlarged,
     {0, 44, 513, 981, 44, 513, 981}, {0, 67, 58, 99 - D, 544, 553, 512 + D},
     13.2f, {13.0f, 14.0f}, 3, CueBallWhite,
     "table2.bmp", "learned-table2.bin", text::StatusSnookerEnlarged},
    {800, 464, ColourPoolOriginal,
     {0, 56, 400, 743, 56, 400, 743}, {0, 81, 72, 113 - D, 412, 418, 380 + D},
     12.6f, {12.0f, 13.0f}, 3, CueBallWhite,
     "table3.bmp", "learned-table3.bin", text::StatusPoolOriginal},
    {1024, 588, ColourPoolEnlarged,
     {0, 72, 512, 952, 72, 512, 952}, {0, 95, 83, 127 - D, 520, 530, 488 + D},
     16.0f, {15.0f, 17.0f}, 4, CueBallWhite,
     "table4.bmp", "learned-table4.bin", text::StatusPoolEnlarged},
};

}  // namespace

const KindFacts& kindFacts(int kind) { return Kinds[isTableKind(kind) ? kind : KindNone]; }

Box playingArea(const KindFacts& facts) {
    Box b{1 << 20, 1 << 20, 0, 0};
    for (int slot = 1; slot <= 6; ++slot) {
        b.left = std::min<int32_t>(b.left, facts.pocketX[slot]);
        b.right = std::max<int32_t>(b.right, facts.pocketX[slot]);
        b.top = std::min<int32_t>(b.top, facts.pocketY[slot]);
        b.bottom = std::max<int32_t>(b.bottom, facts.pocketY[slot]);
    }
    return b;
}

namespace {

// The ball locator's limits at the game's own size.
constexpr int16_t NativeOutwardCeiling = 50;

// Every size and coordinate of a layout (at most 1024, the locator's limit 50
// among them) still fits the facts' 16 bits at the largest scale followed, so
// the facts at a scale take them as they are.
static_assert(1024 * HighestScale / 100 + 1 < INT16_MAX, "a layout's facts at the largest scale fit 16 bits");
constexpr float NativeRadiusCeiling = 50.0f;

double factor(int percent) { return usableScale(percent) / 100.0; }

}  // namespace

int usableScale(int percent) { return percent >= LowestScale && percent <= HighestScale ? percent : NativeScale; }

int scaledCoordinate(int v, int percent) {
    const double s = factor(percent);
    return static_cast<int>(std::nearbyint(v * s + (s - 1.0) / 2.0));
}

int scaledSize(int size, int percent) { return static_cast<int>(std::nearbyint(size * factor(percent))); }

float scaledLength(float length, int percent) {
    if (usableScale(percent) == NativeScale) return length;
    return static_cast<float>(static_cast<double>(length) * factor(percent));
}

ProbePoint scaledProbe(ProbePoint p, int percent) {
    return {scaledCoordinate(p.x, percent), scaledCoordinate(p.y, percent)};
}

int scaleOfWindowWidth(int width) {
    for (int kind = FirstKind; kind <= LastKind; ++kind) {
        const int own = kindFacts(kind).width;
        if (width == own) return NativeScale;
        for (int percent : CommonScales)
            if (width == scaledSize(own, percent)) return percent;
    }
    return 0;
}

KindAtScale kindFactsAt(int kind, int percent) {
    percent = usableScale(percent);
    const KindFacts& own = kindFacts(kind);
    KindAtScale at;
    at.percent = percent;
    at.facts = own;
    at.outwardCeiling = static_cast<int16_t>(scaledSize(NativeOutwardCeiling, percent));
    at.radiusCeiling = scaledLength(NativeRadiusCeiling, percent);
    at.learnedFile = own.learnedFile;
    at.status = own.status;
    if (percent == NativeScale || !isTableKind(kind)) return at;

    KindFacts& f = at.facts;
    f.width = scaledSize(own.width, percent);
    f.height = scaledSize(own.height, percent);
    for (int slot = 1; slot <= 6; ++slot) {
        f.pocketX[slot] = static_cast<int16_t>(scaledCoordinate(own.pocketX[slot], percent));
        f.pocketY[slot] = static_cast<int16_t>(scaledCoordinate(own.pocketY[slot], percent));
    }
    f.ballRadius = scaledLength(own.ballRadius, percent);
    f.clothInset = static_cast<int16_t>(scaledSize(own.clothInset, percent));
    // The system's smoothing blends a ball's edge into the cloth over up to one
    // of the game's pixels, which the comparison with the empty table counts as
    // ball: the band's upper bound grows by that pixel.
    f.band = {scaledLength(own.band.low, percent), scaledLength(own.band.high + 1.0f, percent)};

    const std::string suffix = "-" + std::to_string(percent);
    const std::string file = own.learnedFile;
    const size_t dot = file.rfind('.');
    at.learnedFile = file.substr(0, dot) + suffix + file.substr(dot);
    at.status = std::string(own.status) + "（" + std::to_string(percent) + "%）";
    return at;
}

}  // namespace velmora
