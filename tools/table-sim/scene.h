// The simulator's scene: what is painted over the empty table. A scene is a
// small text file, one item a line, `#` starts a comment:
//
//   kind N                    switch to table kind N (1..4) and its window size
//   size W H                  a window of W x H pixels (1..4096) instead of the kind's size
//   ball X Y [RADIUS] [RRGGBB] [LOOK [NUMBER]]
//                             a ball. Without LOOK (or with `plain`) a crisp
//                             disc: every pixel (i, j) with
//                             (i - X)^2 + (j - Y)^2 <= RADIUS^2 takes the colour.
//                             LOOK solid, striped, cue or eight: drawn as a game
//                             draws it (velmora::paintBall): anti-aliased rim,
//                             shading, highlight, a number circle for a numbered
//                             solid, a striped ball and the eight
//   rect X Y W H RRGGBB       a filled rectangle
//   line X1 Y1 X2 Y2 RRGGBB [WIDTH]
//                             the aiming line: anti-aliased, WIDTH pixels wide
//                             (default 1), round ends
//   cue X1 Y1 X2 Y2           a cue stick with its tip at (X1, Y1) and its butt
//                             at (X2, Y2)
//   ghost X Y [RADIUS] [RRGGBB]
//                             the ghost ball: the outline of a ball where the
//                             cue ball would meet the object ball, anti-aliased,
//                             1.5 pixels wide, its outer edge at RADIUS (default
//                             the kind's ball radius), in RRGGBB (default FFFFFF)
//   lit [SEED | off]          the cloth unevenly lit (velmora::lightCloth) with
//                             SEED (default 1), over the kind's table or the
//                             woven one; `lit off` keeps the cloth as it is
//
// Coordinates are window-relative pixels. A ball's X, Y and RADIUS may be
// fractional; RADIUS defaults to the ball radius of the scene's kind. A token
// of exactly six hex digits is a colour, a look word a look, anything else in
// the third place is a radius. A ball's colour defaults to FFFFFF for a plain
// ball and to the colour of a real set for the others: NUMBER's pool colour
// for solid and striped (0 or none: FFFFFF), the cue ball's white for cue,
// the black for eight. NUMBER is 0..99 (eight without one shows 8).
// Balls and rectangles are painted in the order of their lines, and the lines,
// ghost balls and cues after all of them, in their order, as a game draws the player's
// aim over the table. The last `kind` line wins and applies to the whole
// scene, and so do the last `size` and `lit` lines.
//
// Portable C++: no window code, so the same parser and painter could run
// anywhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ball_art.h"
#include "platform/image.h"

namespace tablesim {

struct Ball {
    double x = 0, y = 0;
    double radius = -1;  // < 0: the kind's ball radius
    uint32_t colour = 0xFFFFFF;  // 0x00BBGGRR
    velmora::BallLook look = velmora::BallLook::Plain;
    int number = 0;
};

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0xFFFFFF;  // 0x00BBGGRR
    double width = 1.0;
};

struct Cue {
    double tipX = 0, tipY = 0, buttX = 0, buttY = 0;
};

struct Ghost {
    double x = 0, y = 0;
    double radius = -1;  // < 0: the kind's ball radius
    uint32_t colour = 0xFFFFFF;  // 0x00BBGGRR
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
};

struct SceneItem {
    enum class Type { Ball, Rect, Line, Cue, Ghost } type = Type::Ball;
    Ball ball;
    Rect rect;
    Line line;
    Cue cue;
    Ghost ghost;
};

struct SceneError {
    int line = 0;  // 1-based
    std::string message;
};

struct Scene {
    int kind = 0;  // 0: no `kind` line, the command line's kind holds
    int width = 0, height = 0;  // 0: no `size` line, the kind's window size
    enum class Lit { Unset, Off, On } lit = Lit::Unset;  // Unset: the command line holds
    uint32_t litSeed = 1;
    std::vector<SceneItem> items;
    std::vector<SceneError> errors;
};

Scene parseScene(const std::string& text);

// Window size and ball radius of a table kind 1..4.
int windowWidth(int kind);
int windowHeight(int kind);
double ballRadius(int kind);
bool validKind(int kind);

// Paints the items over `frame` (the empty table of `kind`).
void paintScene(const Scene& scene, int kind, velmora::Image& frame);

// The table under the scene, as the command line chose it.
struct TableChoice {
    bool texture = false;               // the woven cloth
    bool lit = false;                   // the unevenly lit cloth, unless the scene says otherwise
    uint32_t litSeed = 1;
    const velmora::Image* picture = nullptr;  // a picture in place of the table
};

// Below the picture of the table the game shows its own panels; a dark grey stands in.
constexpr uint32_t Background = 0x00202020;

// The whole window's picture: the table of `kind` (the scene's `kind` line
// already applied by the caller) on the background, the cloth lit if asked,
// and the scene over it.
velmora::Image renderFrame(const Scene& scene, int kind, const TableChoice& table);

}  // namespace tablesim
