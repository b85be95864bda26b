// Game-like drawing over a table: balls as a game draws them, an unevenly lit
// cloth, the aiming line and the cue stick. The simulator paints its scenes
// with these, and the benchmarks and tests paint game-like sessions with them.
//
// Painted with integer arithmetic only (positions are rounded once to
// sixteenths of a pixel), so the native build and the MinGW build paint the
// same bytes. Positions are in pixels with the centre of pixel (i, j) at
// (i, j), as the simulator's scene file takes them.
#pragma once
#include <cstdint>

#include "model/state.h"
#include "platform/image.h"

namespace velmora {

// Plain: the simulator's flat disc (every pixel whose centre lies within the
// radius takes the colour), exactly as table-sim has always drawn it.
// Solid: a shaded ball of one colour; with a number (1..99) a number circle.
// Striped: white with a band of the colour across the middle, and a number circle.
// Cue: a shaded ball of one colour (white for the cue ball), no number.
// Eight: a shaded ball (black for the 8) with a number circle; number 0 shows 8.
enum class BallLook : uint8_t { Plain, Solid, Striped, Cue, Eight };

struct BallDrawing {
    double x = 0, y = 0;
    double radius = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
    BallLook look = BallLook::Plain;
    int number = 0;  // 0: no number circle (Solid), 8 (Eight); Striped always shows its circle
};

// Paints a ball as a game draws it: anti-aliased rim, shading lit from the top
// left, a highlight, a number circle for a numbered Solid, Striped and Eight,
// a white ball with a coloured band for Striped. Every pixel it changes has
// its centre within `radius` of the ball's centre (the soft rim included):
// the rim fades to nothing at `radius`. Plain keeps the simulator's flat disc.
void paintBall(Image& img, const BallDrawing& ball);

// An unevenly lit cloth over a kind's table (renderEmptyTable or
// renderWovenTable of that kind): brighter in the middle, darker towards the
// rails, a soft mottle and a fine grain, placed and shaded by the seed. Only
// open cloth pixels change (openClothMask); frame, title bar, probe points,
// rail, cushions, markings and pockets keep their bytes, so the kind is still
// recognised. Every open cloth pixel differs from renderEmptyTable's.
// Deterministic for a seed. A picture of another size, or KindNone, is left alone.
void lightCloth(Image& table, TableKind kind, uint32_t seed);

// An anti-aliased line `width` pixels wide with round ends (the game's aiming line).
void paintLine(Image& img, double x1, double y1, double x2, double y2, uint32_t colour, double width);

// An anti-aliased circle outline `width` pixels wide, of `radius` to the
// middle of its stroke (the game's ghost ball: where the cue ball meets the object ball).
void paintRing(Image& img, double x, double y, double radius, uint32_t colour, double width);

// A cue stick from its tip at (tipX, tipY) back to its butt at (buttX, buttY):
// tapered (about 5 pixels wide at the tip, 11 at the butt), a blue chalked tip,
// an ivory ferrule, a maple shaft, a joint ring and a dark wooden butt, shaded
// as a cylinder, anti-aliased.
void paintCue(Image& img, double tipX, double tipY, double buttX, double buttY);

// Colours of a real pool set: 0 the cue ball, 1..7 the solids, 8 the black,
// 9..15 the stripes (the colour of n - 8). Out of range: the cue ball's white.
uint32_t PoolBallColour(int n);

// A snooker set.
enum class SnookerBall : uint8_t { Red, Yellow, Green, Brown, Blue, Pink, Black, White };
uint32_t SnookerBallColour(SnookerBall ball);

// The look a pool ball n is drawn with: 0 Cue, 1..7 Solid, 8 Eight, 9..15 Striped.
BallLook PoolBallLook(int n);

}  // namespace velmora
