// The simulator's scene: what is painted over the empty table. A scene is a
// small text file, one item a line, `#` starts a comment:
//
//   kind N                    switch to table kind N (1..4) and its window size
//   size W H                  a window of W x H pixels (1..4096) instead of the kind's size
//   ball X Y [RADIUS] [RRGGBB] a crisp disc: every pixel (i, j) with
//                             (i - X)^2 + (j - Y)^2 <= RADIUS^2 takes the colour
//   rect X Y W H RRGGBB       a filled rectangle
//
// Coordinates are window-relative pixels. A ball's X, Y and RADIUS may be
// fractional; RADIUS defaults to the ball radius of the scene's kind and the
// colour to FFFFFF. A token of exactly six hex digits is a colour, anything
// else in the third place is a radius. The last `kind` line wins and applies
// to the whole scene, and so does the last `size` line.
//
// Portable C++: no window code, so the same parser and painter could run
// anywhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace tablesim {

struct Ball {
    double x = 0, y = 0;
    double radius = -1;  // < 0: the kind's ball radius
    uint32_t colour = 0xFFFFFF;  // 0x00BBGGRR
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
};

struct SceneItem {
    enum class Type { Ball, Rect } type = Type::Ball;
    Ball ball;
    Rect rect;
};

struct SceneError {
    int line = 0;  // 1-based
    std::string message;
};

struct Scene {
    int kind = 0;  // 0: no `kind` line, the command line's kind holds
    int width = 0, height = 0;  // 0: no `size` line, the kind's window size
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

}  // namespace tablesim
