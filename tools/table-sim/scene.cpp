#include "scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tablesim {
namespace {

// Keeps a typo such as an extra zero from making a disc that takes seconds to paint.
constexpr double CoordinateLimit = 100000.0;
// Largest window side a `size` line may ask for.
constexpr int MaxWindowSide = 4096;

bool parseNumber(const std::string& token, double& out) {
    if (token.empty()) return false;
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (errno != 0 || end != begin + token.size() || !std::isfinite(v)) return false;
    if (std::fabs(v) > CoordinateLimit) return false;
    out = v;
    return true;
}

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

bool isColourToken(const std::string& token) {
    return token.size() == 6 &&
           std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// RRGGBB text to 0x00BBGGRR.
uint32_t colourFromHex(const std::string& token) {
    unsigned long rgb = std::strtoul(token.c_str(), nullptr, 16);
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return velmora::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

// Returns an error message, or an empty string when the line was taken.
std::string parseLine(const std::vector<std::string>& t, Scene& scene) {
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
        if (w < 1 || h < 1 || w > MaxWindowSide || h > MaxWindowSide) return "size must be 1 to 4096 pixels a side";
        scene.width = w;
        scene.height = h;
        return {};
    }
    if (what == "ball") {
        if (t.size() < 3 || t.size() > 5) return "expected: ball X Y [RADIUS] [RRGGBB]";
        SceneItem item;
        item.type = SceneItem::Type::Ball;
        Ball& b = item.ball;
        if (!parseNumber(t[1], b.x) || !parseNumber(t[2], b.y)) return "bad ball position";
        size_t next = 3;
        if (t.size() > next && !isColourToken(t[next])) {
            if (!parseNumber(t[next], b.radius) || b.radius < 0) return "bad ball radius";
            ++next;
        }
        if (t.size() > next) {
            if (!isColourToken(t[next])) return "bad colour, expected RRGGBB";
            b.colour = colourFromHex(t[next]);
            ++next;
        }
        if (t.size() != next) return "expected: ball X Y [RADIUS] [RRGGBB]";
        scene.items.push_back(item);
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

void paintBall(const Ball& b, double radius, velmora::Image& frame) {
    const double r2 = radius * radius;
    const int x0 = std::max(0, static_cast<int>(std::floor(b.x - radius)));
    const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(b.x + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(b.y - radius)));
    const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(b.y + radius)));
    for (int j = y0; j <= y1; ++j) {
        const double dy = j - b.y;
        for (int i = x0; i <= x1; ++i) {
            const double dx = i - b.x;
            if (dx * dx + dy * dy <= r2) frame.set(i, j, b.colour);
        }
    }
}

void paintRect(const Rect& r, velmora::Image& frame) {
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
    static const double radii[5] = {0.0, 10.2, 13.2, 12.6, 16.0};
    return validKind(kind) ? radii[kind] : 0.0;
}

Scene parseScene(const std::string& text) {
    Scene scene;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // UTF-8 mark
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) continue;
        std::string error = parseLine(tokens, scene);
        if (!error.empty()) scene.errors.push_back({number, error + ": " + line});
    }
    return scene;
}

void paintScene(const Scene& scene, int kind, velmora::Image& frame) {
    for (const SceneItem& item : scene.items) {
        if (item.type == SceneItem::Type::Ball)
            paintBall(item.ball, item.ball.radius >= 0 ? item.ball.radius : ballRadius(kind), frame);
        else
            paintRect(item.rect, frame);
    }
}

}  // namespace tablesim
