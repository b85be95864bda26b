// Everything the program knows about each of the four table layouts, in one
// table: the window size, the probe colours that name it, the pocket table, the
// ball radius and the band a measured radius must fall in, the file names of
// its pictures and its status text. Every reader takes its facts from here.
#pragma once
#include <cstdint>
#include <string>

#include "platform/box.h"

namespace velmora {

enum TableKind : uint8_t {
    KindNone = 0,
    SnookerOriginal = 1,
    SnookerEnlarged = 2,
    PoolOriginal = 3,
    PoolEnlarged = 4,
};

constexpr int FirstKind = SnookerOriginal;
constexpr int LastKind = PoolEnlarged;

// Whether a number names one of the four layouts (KindNone does not).
constexpr bool isTableKind(int kind) { return kind >= FirstKind && kind <= LastKind; }

// Pocket correction of columns y3 and y6.
constexpr int16_t PocketCorrection = 32;

struct ProbePoint { int x, y; };
constexpr ProbePoint KindProbe{400, 30};
constexpr ProbePoint PoolEnlargedProbe{36, 150};
constexpr ProbePoint TitleBarProbe{10, 15};

constexpr uint32_t ColourSnookerOriginal = 0x1A394E;
constexpr uint32_t ColourSnookerEnlarged = 0x4F598D;
constexpr uint32_t ColourPoolOriginal = 0x415C94;
constexpr uint32_t ColourPoolEnlarged = 0x161310;
constexpr uint32_t ColourPoolEnlargedConfirm = 0x265A9A;
constexpr uint32_t ColourTitleBar = 0x7C5B0F;

// Accepted measured radius in the automatic trigger mode, both bounds inclusive.
struct RadiusBand { float low, high; };

struct KindFacts {
    int width = 0, height = 0;     // the empty-table picture, the window's outer size
    uint32_t probeColour = 0;      // at KindProbe
    int16_t pocketX[7] = {};       // slots 1..6 before the origin is added; slot 0 unused
    int16_t pocketY[7] = {};
    float ballRadius = 0.0f;       // as start-up sets it
    RadiusBand band{1.0f, 0.0f};   // accepts nothing for KindNone
    // The cushions' noses (the cloth's outermost pixels) lie this far inside
    // the corner-pocket centres, on all four sides.
    int16_t clothInset = 0;
    uint32_t cueBallColour = 0;    // the cue ball's colour in the game
    const char* pictureFile = "";  // a player's picture beside the program
    const char* learnedFile = "";  // the learned model in the per-user folder
    const char* status = "";       // the status line once recognised
};

// How far (per channel, either way) a pixel may be from the kind's cue-ball
// colour and still count as the cue ball's: the game shades its balls.
constexpr int CueBallTolerance = 48;

// The facts of a kind; KindNone and any other value give the all-empty row.
const KindFacts& kindFacts(int kind);

// The playing area: the box whose corners are the pocket centres, from the
// top-left pocket's centre lines to the bottom-right one's, which lie just
// outside it (the right and bottom of a Box). How much of it windows above the
// game hide decides whether a copy counts for learning at all; the learner
// takes its own area, which it compares and settles, from it (TableLearner).
Box playingArea(const KindFacts& facts);

// --- display scale ------------------------------------------------------------
//
// A game made before per-monitor DPI awareness is stretched by the system on a
// scaled display: each of its pixels becomes percent / 100 screen pixels, with
// smoothing. The program works in screen pixels, so every position, size and
// length of a layout is taken at the scale the game is shown at. The facts
// above are those of the game's own size, 100 %.

constexpr int NativeScale = 100;
// The scales the system offers by default, which a window's size can name.
constexpr int CommonScales[] = {125, 150, 175, 200};
// The scales followed at all; any other value counts as the game's own size.
constexpr int LowestScale = 100;
constexpr int HighestScale = 300;

// A scale in percent as the program works with it: NativeScale for 0 (not yet
// known) and for any value it does not follow.
int usableScale(int percent);

// The screen pixel that shows the game's pixel `v` at a scale: the one whose
// centre lies nearest the stretched centre of pixel v, (v + 1/2) * s - 1/2,
// a half to even. `v` itself at 100 %.
int scaledCoordinate(int v, int percent);
// A size in whole pixels (800 gives 1000 at 125 %), a half to even.
int scaledSize(int size, int percent);
// A length such as a radius, computed in double and stored as float; the very
// same value at 100 %.
float scaledLength(float length, int percent);
ProbePoint scaledProbe(ProbePoint p, int percent);

// The scale whose size a game window's width is: NativeScale for a layout's own
// width (800 or 1024), one of CommonScales for that width times the scale
// (1000, 1280, 1200, ...), 0 for any other width.
int scaleOfWindowWidth(int width);

// A kind's facts as the screen shows them at a scale. At 100 % every value is
// the one of kindFacts(kind), the file name and the status text included.
struct KindAtScale {
    int percent = NativeScale;
    KindFacts facts;               // sizes, pockets, radius and band at the scale
    int16_t outwardCeiling = 0;    // the ball locator's last edge-scan distance
    float radiusCeiling = 0.0f;    // its largest working radius
    std::string learnedFile;       // "learned-table3.bin", "learned-table3-125.bin"
    std::string status;            // "状态：8,9球原始窗口", "状态：8,9球原始窗口（125%）"
};
KindAtScale kindFactsAt(int kind, int percent);

}  // namespace velmora
