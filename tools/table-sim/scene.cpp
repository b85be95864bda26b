/*
 * Reads scene text into settings and a list of items, then paints those items over a picture of
 * the table in memory. parseScene splits the text into words line by line, and parseLine turns the
 * words of one line into a change to the Scene or an error message. renderFrame starts from a
 * background, lays the table on it and hands the frame to paintScene. The Scene is all that passes
 * between the two halves, and nothing is remembered from one call to the next. The caller picks
 * the kind from the parsed Scene before it renders.
 */
#include "scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "assets/table_art.h"

namespace tablesim {
namespace {

// Keeps a typo such as an extra zero from making a disc that takes seconds to paint.
constexpr double CoordinateLimit = 100000.0;
// Largest window side a `size` line may ask for.
constexpr int MaxWindowSide = 4096;
// Widest aiming line.
constexpr double MaxLineWidth = 64.0;

// The whole token has to be a finite number within the limit, so "12px" and "inf" are refused
// while "1e3" gives 1000. `out` is written only on success.
bool parseNumber(const std::string& token, double& out) {
    if (token.empty()) return false;
    const char* begin = token.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good number.
    errno = 0;
    double v = std::strtod(begin, &end);
    if (errno != 0 || end != begin + token.size() || !std::isfinite(v)) return false;
    if (std::fabs(v) > CoordinateLimit) return false;
    out = v;
    return true;
}

// The limit applied here also keeps later sums small: x + w of a rectangle is at most 200000, far
// from overflowing an int. "1.5" is refused because strtol stops at the point.
bool parseInt(const std::string& token, int& out) {
    if (token.empty()) return false;
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (errno != 0 || end != begin + token.size()) return false;
    if (v > CoordinateLimit || v < -CoordinateLimit) return false;
    out = static_cast<int>(v);
    return true;
}

// Six decimal digits count as a colour too: in `ball 10 20 123456` the last word is a colour,
// while "12.500" is not, because of its point.
bool isColourToken(const std::string& token) {
    return token.size() == 6 &&
           std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// RRGGBB text to 0x00BBGGRR.
uint32_t colourFromHex(const std::string& token) {
    // Needs a token that passed isColourToken, so the conversion has no failure to check. "FF8000"
    // splits into r = FF, g = 80, b = 00 and is stored as 0x000080FF.
    unsigned long rgb = std::strtoul(token.c_str(), nullptr, 16);
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return velmora::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

bool parseSeed(const std::string& token, uint32_t& out) {
    // The digit check comes first because strtoull would accept a minus sign and wrap "-1" round
    // to a huge value, and would also skip leading blanks.
    if (token.empty() || !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    errno = 0;
    unsigned long long v = std::strtoull(token.c_str(), nullptr, 10);
    if (errno != 0 || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Serves both as a parser and as a test for a look word; a word that is not a look leaves `out`
// alone.
bool parseLook(const std::string& token, velmora::BallLook& out) {
    static const struct { const char* word; velmora::BallLook look; } looks[] = {
        {"plain", velmora::BallLook::Plain}, {"solid", velmora::BallLook::Solid},
        {"striped", velmora::BallLook::Striped}, {"cue", velmora::BallLook::Cue},
        {"eight", velmora::BallLook::Eight}};
    for (const auto& l : looks)
        if (token == l.word) {
            out = l.look;
            return true;
        }
    return false;
}

// A ball's colour when its line names none.
uint32_t defaultColour(velmora::BallLook look, int number) {
    switch (look) {
    case velmora::BallLook::Solid:
    case velmora::BallLook::Striped:
        // Numbers 16 to 99 are accepted on a ball but have no pool colour, so they get white, as
        // does 0.
        return number >= 1 && number <= 15 ? velmora::PoolBallColour(number) : 0xFFFFFF;
    case velmora::BallLook::Cue: return velmora::PoolBallColour(0);
    case velmora::BallLook::Eight: return velmora::PoolBallColour(8);
    case velmora::BallLook::Plain: break;
    }
    return 0xFFFFFF;
}

// Returns an error message, or an empty string when the line was taken.
std::string parseLine(const std::vector<std::string>& t, Scene& scene) {
    // The caller passes at least one word; parseScene skips lines that have none.
    const std::string& what = t[0];
    if (what == "kind") {
        int k = 0;
        if (t.size() != 2 || !parseInt(t[1], k)) return "expected: kind N";
        if (!validKind(k)) return "kind must be 1, 2, 3 or 4";
        scene.kind = k;
        return {};
    }
    if (what == "size") {
        int w = 0, h = 0;
        if (t.size() != 3 || !parseInt(t[1], w) || !parseInt(t[2], h)) return "expected: size W H";
        // Both sides are checked before either is stored, so a refused line leaves an earlier
        // `size` in force.
        if (w < 1 || h < 1 || w > MaxWindowSide || h > MaxWindowSide) return "size must be 1 to 4096 pixels a side";
        scene.width = w;
        scene.height = h;
        return {};
    }
    if (what == "ball") {
        static const char* const usage = "expected: ball X Y [RADIUS] [RRGGBB] [LOOK [NUMBER]]";
        if (t.size() < 3 || t.size() > 7) return usage;
        SceneItem item;
        item.type = SceneItem::Type::Ball;
        Ball& b = item.ball;
        if (!parseNumber(t[1], b.x) || !parseNumber(t[2], b.y)) return "bad ball position";
        size_t next = 3;
        // Only a place for parseLook to write while the optional words are told apart; the ball's
        // own look is set further down.
        velmora::BallLook look{};
        // `next` walks over the optional words. For `ball 10 20 12 FF0000 solid 3` it goes from 3
        // past the radius, colour, look and number to 7, the number of words. For `ball 10 20
        // solid 3` the radius and colour steps are both passed over and the look is read at 3.
        if (t.size() > next && !isColourToken(t[next]) && !parseLook(t[next], look)) {
            // A negative radius is refused because a value below 0 in the Ball means "use the
            // kind's radius". Zero is accepted.
            if (!parseNumber(t[next], b.radius) || b.radius < 0) return "bad ball radius";
            ++next;
        }
        bool colourGiven = false;
        if (t.size() > next && !parseLook(t[next], look)) {
            if (!isColourToken(t[next])) return "bad colour, expected RRGGBB";
            b.colour = colourFromHex(t[next]);
            colourGiven = true;
            ++next;
        }
        if (t.size() > next) {
            if (!parseLook(t[next], b.look)) return "bad look, expected plain, solid, striped, cue or eight";
            ++next;
            if (t.size() > next) {
                if (b.look == velmora::BallLook::Plain || b.look == velmora::BallLook::Cue)
                    return "a plain ball or a cue ball has no number";
                if (!parseInt(t[next], b.number) || b.number < 0 || b.number > 99) return "bad number, expected 0..99";
                ++next;
            }
        }
        // Words left over end up here: `ball 10 20 solid 3 7` has six, but only five were used.
        if (t.size() != next) return usage;
        // Has to wait until look and number are both known, since the default depends on them:
        // `ball 10 20 striped 9` takes the colour of pool ball 9.
        if (!colourGiven) b.colour = defaultColour(b.look, b.number);
        // The item joins the scene only after every check has passed, so a refused line paints
        // nothing.
        scene.items.push_back(item);
        return {};
    }
    if (what == "line") {
        if (t.size() != 6 && t.size() != 7) return "expected: line X1 Y1 X2 Y2 RRGGBB [WIDTH]";
        SceneItem item;
        item.type = SceneItem::Type::Line;
        Line& l = item.line;
        if (!parseNumber(t[1], l.x1) || !parseNumber(t[2], l.y1) || !parseNumber(t[3], l.x2) ||
            !parseNumber(t[4], l.y2))
            return "bad line ends";
        if (!isColourToken(t[5])) return "bad colour, expected RRGGBB";
        l.colour = colourFromHex(t[5]);
        if (t.size() == 7 && (!parseNumber(t[6], l.width) || l.width <= 0 || l.width > MaxLineWidth))
            return "bad line width, expected more than 0 and at most 64";
        scene.items.push_back(item);
        return {};
    }
    if (what == "cue") {
        if (t.size() != 5) return "expected: cue X1 Y1 X2 Y2";
        SceneItem item;
        item.type = SceneItem::Type::Cue;
        Cue& c = item.cue;
        if (!parseNumber(t[1], c.tipX) || !parseNumber(t[2], c.tipY) || !parseNumber(t[3], c.buttX) ||
            !parseNumber(t[4], c.buttY))
            return "bad cue ends";
        scene.items.push_back(item);
        return {};
    }
    if (what == "ghost") {
        const char* usage = "expected: ghost X Y [RADIUS] [RRGGBB]";
        if (t.size() < 3 || t.size() > 5) return usage;
        SceneItem item;
        item.type = SceneItem::Type::Ghost;
        Ghost& g = item.ghost;
        if (!parseNumber(t[1], g.x) || !parseNumber(t[2], g.y)) return "bad ghost centre";
        size_t next = 3;
        if (t.size() > next && !isColourToken(t[next])) {
            // The lower bound keeps the ring's radius positive once paintScene has taken 0.75 off
            // it.
            if (!parseNumber(t[next], g.radius) || g.radius <= 1 || g.radius > 256)
                return "bad ghost radius, expected more than 1 and at most 256";
            ++next;
        }
        if (t.size() > next) {
            if (!isColourToken(t[next])) return "bad colour, expected RRGGBB";
            g.colour = colourFromHex(t[next]);
            ++next;
        }
        if (t.size() != next) return usage;
        scene.items.push_back(item);
        return {};
    }
    if (what == "lit") {
        if (t.size() > 2) return "expected: lit [SEED | off]";
        if (t.size() == 2 && t[1] == "off") {
            // Off is distinct from Unset: it overrules lighting asked for on the command line,
            // whereas a scene with no `lit` line leaves that choice alone.
            scene.lit = Scene::Lit::Off;
            return {};
        }
        uint32_t seed = 1;
        if (t.size() == 2 && !parseSeed(t[1], seed)) return "bad seed, expected 0..4294967295 or off";
        scene.lit = Scene::Lit::On;
        scene.litSeed = seed;
        return {};
    }
    if (what == "rect") {
        if (t.size() != 6) return "expected: rect X Y W H RRGGBB";
        SceneItem item;
        item.type = SceneItem::Type::Rect;
        Rect& r = item.rect;
        if (!parseInt(t[1], r.x) || !parseInt(t[2], r.y) || !parseInt(t[3], r.w) || !parseInt(t[4], r.h))
            return "bad rectangle, expected whole numbers";
        if (r.w < 0 || r.h < 0) return "negative rectangle size";
        if (!isColourToken(t[5])) return "bad colour, expected RRGGBB";
        r.colour = colourFromHex(t[5]);
        scene.items.push_back(item);
        return {};
    }
    return "unknown item '" + what + "'";
}

void paintRect(const Rect& r, velmora::Image& frame) {
    // Clips to the frame, with the right and bottom edges excluded. In a frame 800 wide, x = 790
    // and w = 20 give columns 790 to 799. A rectangle wholly outside, or with a zero side, gives
    // an empty range and the loops do not run.
    const int x0 = std::max(0, r.x), x1 = std::min(frame.width, r.x + r.w);
    const int y0 = std::max(0, r.y), y1 = std::min(frame.height, r.y + r.h);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) frame.set(i, j, r.colour);
}

}  // namespace

bool validKind(int kind) { return kind >= 1 && kind <= 4; }

int windowWidth(int kind) { return (kind == 2 || kind == 4) ? 1024 : 800; }
int windowHeight(int kind) { return (kind == 2 || kind == 4) ? 768 : 600; }

double ballRadius(int kind) {
    // Indexed by kind, with entry 0 as filler; validKind guards the index, and a kind out of range
    // gets 0.
    static const double radii[5] = {0.0, 10.2, 13.2, 12.6, 16.0};
    return validKind(kind) ? radii[kind] : 0.0;
}

Scene parseScene(const std::string& text) {
    Scene scene;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++number;
        // Left in place, the mark would stick to the first word and make it an unknown item.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // UTF-8 mark
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Everything from the first `#` is dropped, so a colour cannot be written with one: `rect
        // 0 0 5 5 #FF0000` is left with five words and refused.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) continue;
        std::string error = parseLine(tokens, scene);
        // A bad line is recorded and reading goes on, so the good lines around it still take
        // effect.
        if (!error.empty()) scene.errors.push_back({number, error + ": " + line});
    }
    return scene;
}

void paintScene(const Scene& scene, int kind, velmora::Image& frame) {
    for (const SceneItem& item : scene.items) {
        if (item.type == SceneItem::Type::Ball) {
            const Ball& b = item.ball;
            velmora::BallDrawing drawn;
            drawn.x = b.x;
            drawn.y = b.y;
            // The default radius is looked up when painting, not when parsing, so a `kind` line
            // further down the file still decides the size of balls above it.
            drawn.radius = b.radius >= 0 ? b.radius : ballRadius(kind);
            drawn.colour = b.colour;
            drawn.look = b.look;
            drawn.number = b.number;
            velmora::paintBall(frame, drawn);
        } else if (item.type == SceneItem::Type::Rect) {
            paintRect(item.rect, frame);
        }
    }
    // The player's aim over everything else.
    for (const SceneItem& item : scene.items) {
        if (item.type == SceneItem::Type::Line) {
            const Line& l = item.line;
            velmora::paintLine(frame, l.x1, l.y1, l.x2, l.y2, l.colour, l.width);
        } else if (item.type == SceneItem::Type::Cue) {
            const Cue& c = item.cue;
            velmora::paintCue(frame, c.tipX, c.tipY, c.buttX, c.buttY);
        } else if (item.type == SceneItem::Type::Ghost) {
            // A stroke 1.5 pixels wide whose outer edge lies at the radius.
            const Ghost& g = item.ghost;
            // With the default radius of kind 3, 12.6, the middle of the stroke lies at 11.85 and
            // its outer edge at 12.6.
            const double r = g.radius >= 0 ? g.radius : ballRadius(kind);
            velmora::paintRing(frame, g.x, g.y, r - 0.75, g.colour, 1.5);
        }
    }
}

velmora::Image renderFrame(const Scene& scene, int kind, const TableChoice& choice) {
    velmora::Image frame(scene.width > 0 ? scene.width : windowWidth(kind),
                         scene.height > 0 ? scene.height : windowHeight(kind), Background);
    // The kind number is used directly as the TableKind value, so the two numberings have to stay
    // in step.
    const auto tableKind = static_cast<velmora::TableKind>(kind);
    velmora::Image table;
    // A picture takes the place of the table as it is: texture and lighting, including a scene's
    // `lit` line, apply only in the other branch.
    if (choice.picture) {
        table = *choice.picture;
    } else {
        table = choice.texture ? velmora::renderWovenTable(tableKind) : velmora::renderEmptyTable(tableKind);
        // The scene's word comes before the command line's. With `--lit 3`, a scene line `lit 7`
        // lights with seed 7, `lit off` leaves the cloth unlit, and no `lit` line keeps seed 3.
        const bool lit = scene.lit == Scene::Lit::Unset ? choice.lit : scene.lit == Scene::Lit::On;
        if (lit) velmora::lightCloth(table, tableKind, scene.lit == Scene::Lit::On ? scene.litSeed : choice.litSeed);
    }
    // Copies only the part common to both pictures, aligned at the top left. A smaller table
    // leaves Background showing to its right and below; a larger one is cut off.
    for (int y = 0; y < table.height && y < frame.height; ++y)
        for (int x = 0; x < table.width && x < frame.width; ++x)
            frame.pixels[static_cast<size_t>(y) * frame.width + x] = table.pixels[static_cast<size_t>(y) * table.width + x];
    paintScene(scene, kind, frame);
    return frame;
}

}  // namespace tablesim
