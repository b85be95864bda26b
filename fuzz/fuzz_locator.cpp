// Fuzzes the ball locator on the in-memory desktop.
//
// The input bytes describe a small scene: the table kind, trigger mode and
// display scale, the game window's position and capture size, an empty-table picture, shapes
// painted over it on the screen (discs, rings, rectangles, lines, in colours
// that may equal the cloth), the pointed position, the radius a previous locate
// left behind, and what the message loop does while the locator yields (a
// second trigger, a tracking tick that moves the window or changes the kind, a
// click on another trigger mode).
//
// Whatever the scene, a locate must end in one of its six outcomes:
//   pointed pixel is table    input point, ballFound false, markRadius unchanged
//   an edge scan fails        (0, 0), ballFound false, markRadius unchanged
//   radius measurement fails  the centre, ballFound false, markRadius > 50 or <= 0
//   size check fails          the centre, ballFound false, automatic mode, radius out of band
//   a mark alone, no ball     the centre, ballFound false, the measured radius
//   success                   the centre, ballFound true, markRadius = the kind's radius
// with the centre within half the scan limit of the pointed position on each
// axis (24 pixels at 100 %), markRadius finite, a bounded number of yields,
// and no read outside a picture; the box it copies gives what a copy of the
// whole window would. A locate entered while one yields changes
// nothing. The same scene gives the same outcome again, and the same outcome
// relative to the window wherever the window lies on the screen.
//
// The scene is painted once, window-relative, and copied onto the screen row
// by row for each place of the window; the desktop copies the screen by rows
// too. The harness and the desktop are left out of the coverage the fuzzer
// follows (coverage-ignore.txt), so what it keeps is what the locator does.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "rules/aim/aim_view.h"
#include "rules/context.h"
#include "fake/fake_desktop.h"

#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "fuzz_locator: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

namespace {

using namespace velmora;

constexpr float BallRadii[5] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f};
// Small enough that a screen picture stays below the sanitizer allocator's
// large-block size (128 KiB), which would map fresh pages on every run.
constexpr int ScreenSide = 176;
constexpr int MaxPicture = 96;
// The window-relative square every shape lies in: from -40 (a disc of radius
// 30 around -8) to 200 (a line of 96 from 104); the canvas is cut to it.
constexpr int CanvasFrom = -40;
constexpr int CanvasSide = 240;
// Display scales: the common ones most often, then any percent around them
// (the program takes what it cannot use as 100 %).
constexpr int Scales[] = {100, 125, 150, 175, 200};

// Four scans of at most outwardCeiling probes each, and the radius steps of
// 0.1 up to radiusCeiling (a little more for the float drift); twice that
// for a locate that takes a second look.
int maxYieldsPerLocate(const KindAtScale& at) {
    return 2 * (4 * at.outwardCeiling + static_cast<int>(at.radiusCeiling * 10.0f) + 20);
}
// Half of the largest chord offset: edges lie 1 to outwardCeiling from the
// start, and a half is rounded to the even neighbour (24 at 100 %, 44 at 175 %).
int maxCentreShift(const KindAtScale& at) { return static_cast<int>(std::nearbyint((at.outwardCeiling - 1) / 2.0)); }

// Radii a previous locate can leave: none yet, each kind's radius, a failed
// measurement above 50 or at or below 0, a measured value out of band.
constexpr float EarlierRadii[] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f, 50.0999f, -0.0999f, 11.0000038f};

enum class ShapeType : uint8_t { Disc, Ring, Rect, HLine, VLine, Count };

struct Shape {
    ShapeType type = ShapeType::Disc;
    double x = 0, y = 0, r = 0;  // disc and ring: centre and radius
    int w = 0, h = 0;            // rectangle and lines
    int colour = 0;              // 0..3 palette, 4 the reference's own colour
};

struct Scene {
    int kind = 1;
    int trigger = 0;
    int percent = 100;
    int16_t left = 0, top = 0;
    int16_t captureW = 0, captureH = 0;
    int refW = 0, refH = 0;
    uint32_t palette[4] = {};
    uint32_t background = 0;
    int clothPeriod = 1;
    int clothSeed = 0;
    std::vector<Shape> shapes;
    Point pointedRel;  // window-relative
    float earlierRadius = 0.0f;
    std::vector<uint8_t> yieldActions;
};

Scene readScene(FuzzedDataProvider& in) {
    Scene s;
    s.kind = in.ConsumeIntegralInRange(0, 4);  // 0 never comes from the caller, but must not harm
    s.trigger = in.ConsumeIntegralInRange(-1, 2);  // -1: no option button selected
    const auto scale = in.ConsumeIntegralInRange<size_t>(0, std::size(Scales));
    s.percent = scale < std::size(Scales) ? Scales[scale] : in.ConsumeIntegralInRange(0, 320);
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
        s.left = in.ConsumeIntegral<int16_t>();
        s.top = in.ConsumeIntegral<int16_t>();
    } else {
        s.left = static_cast<int16_t>(in.ConsumeIntegralInRange(-48, ScreenSide - 40));
        s.top = static_cast<int16_t>(in.ConsumeIntegralInRange(-48, ScreenSide - 40));
    }
    s.refW = in.ConsumeIntegralInRange(0, MaxPicture);
    s.refH = in.ConsumeIntegralInRange(0, MaxPicture);
    if (in.ConsumeBool()) {
        s.captureW = static_cast<int16_t>(s.refW);
        s.captureH = static_cast<int16_t>(s.refH);
    } else {
        s.captureW = static_cast<int16_t>(in.ConsumeIntegralInRange(-4, MaxPicture));
        s.captureH = static_cast<int16_t>(in.ConsumeIntegralInRange(-4, MaxPicture));
    }
    for (uint32_t& c : s.palette) c = in.ConsumeIntegral<uint32_t>() & 0x00FFFFFFu;
    s.background = in.ConsumeIntegral<uint32_t>() & 0x00FFFFFFu;
    s.clothPeriod = in.ConsumeIntegralInRange(1, 2);
    s.clothSeed = in.ConsumeIntegralInRange(0, 7);

    const int shapes = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < shapes; ++i) {
        Shape sh;
        sh.type = static_cast<ShapeType>(in.ConsumeIntegralInRange(0, static_cast<int>(ShapeType::Count) - 1));
        sh.x = in.ConsumeIntegralInRange(-32, 4 * MaxPicture + 32) / 4.0;
        sh.y = in.ConsumeIntegralInRange(-32, 4 * MaxPicture + 32) / 4.0;
        sh.r = in.ConsumeIntegralInRange(0, 300) / 10.0;
        sh.w = in.ConsumeIntegralInRange(0, MaxPicture);
        sh.h = in.ConsumeIntegralInRange(0, MaxPicture);
        sh.colour = in.ConsumeIntegralInRange(0, 4);
        s.shapes.push_back(sh);
    }

    // Mostly near a shape, where the balls are; sometimes anywhere around the window.
    if (!s.shapes.empty() && in.ConsumeBool()) {
        const Shape& sh = s.shapes[in.ConsumeIntegralInRange<size_t>(0, s.shapes.size() - 1)];
        s.pointedRel = Point{static_cast<int32_t>(std::floor(sh.x)) + in.ConsumeIntegralInRange(-6, 6),
                             static_cast<int32_t>(std::floor(sh.y)) + in.ConsumeIntegralInRange(-6, 6)};
    } else {
        s.pointedRel = Point{in.ConsumeIntegralInRange(-60, MaxPicture + 60), in.ConsumeIntegralInRange(-60, MaxPicture + 60)};
    }
    s.earlierRadius = EarlierRadii[in.ConsumeIntegralInRange<size_t>(0, std::size(EarlierRadii) - 1)];
    s.yieldActions = in.ConsumeRemainingBytes<uint8_t>();
    return s;
}

uint32_t clothAt(const Scene& s, int x, int y) {
    // Shapes reach left of and above the window, so keep the index non-negative.
    const int phase = ((x * 3 + y * 5 + s.clothSeed) % s.clothPeriod + s.clothPeriod) % s.clothPeriod;
    return s.palette[static_cast<size_t>(phase)];
}

// Fills n pixels: a few one by one, the rest by doubling copies (a handful of
// block copies, where a loop would be a checked store per pixel).
void fillPixels(uint32_t* p, size_t n, uint32_t colour) {
    if (n == 0) return;
    p[0] = colour;
    for (size_t done = 1; done < n;) {
        const size_t more = std::min(done, n - done);
        std::memcpy(p + done, p, more * sizeof *p);
        done += more;
    }
}

// A row of the empty table: the cloth's colours in their repeating order.
void fillClothRow(const Scene& s, int y, uint32_t* row, int width) {
    if (width <= 0) return;
    const int period = std::min(width, s.clothPeriod);
    for (int x = 0; x < period; ++x) row[x] = clothAt(s, x, y);
    for (int done = period; done < width;) {
        const int more = std::min(done - done % period, width - done);
        std::memcpy(row + done, row, static_cast<size_t>(more) * sizeof *row);
        done += more;
    }
}

// The in-memory desktop, copying the screen a row at a time. Its screen is
// taken from the ones earlier runs gave back, and filled with block copies.
class RowCopyDesktop : public FakeDesktop {
public:
    explicit RowCopyDesktop(uint32_t background) : FakeDesktop(0, 0) {
        std::vector<Image>& spare = spareScreens();
        if (!spare.empty()) {
            screen = std::move(spare.back());
            spare.pop_back();
        } else {
            screen = Image(ScreenSide, ScreenSide);
        }
        fillPixels(screen.pixels.data(), screen.pixels.size(), background);
    }
    ~RowCopyDesktop() override { spareScreens().push_back(std::move(screen)); }
    RowCopyDesktop(const RowCopyDesktop&) = delete;
    RowCopyDesktop& operator=(const RowCopyDesktop&) = delete;

    static std::vector<Image>& spareScreens() {
        static std::vector<Image> spare;
        return spare;
    }

    bool captureScreen(int left, int top, int w, int h, Image& into) override {
        ++captures;
        lastCapture = Box{left, top, left + w, top + h};
        if (onCapture) onCapture();
        if (into.width != w || into.height != h) into = Image(w < 0 ? 0 : w, h < 0 ? 0 : h);
        const int from = std::clamp(-left, 0, into.width);                  // first column on the screen
        const int to = std::clamp(screen.width - left, from, into.width);  // past the last one
        for (int j = 0; j < into.height; ++j) {
            uint32_t* dst = into.row(j);
            const int y = top + j;
            if (y < 0 || y >= screen.height) {
                std::fill(dst, dst + into.width, 0u);
                continue;
            }
            std::fill(dst, dst + from, 0u);
            const uint32_t* src = screen.row(y) + left;
            std::copy(src + from, src + to, dst + from);
            std::fill(dst + to, dst + into.width, 0u);
        }
        return true;
    }
};

// Window-relative pixels, right and bottom exclusive, that a shape paints.
Box extentOf(const Shape& sh) {
    const int x0 = static_cast<int>(std::floor(sh.x));
    const int y0 = static_cast<int>(std::floor(sh.y));
    switch (sh.type) {
        case ShapeType::Disc:
        case ShapeType::Ring:
            return Box{static_cast<int>(std::floor(sh.x - sh.r)), static_cast<int>(std::floor(sh.y - sh.r)),
                            static_cast<int>(std::ceil(sh.x + sh.r)) + 1, static_cast<int>(std::ceil(sh.y + sh.r)) + 1};
        case ShapeType::Rect: return Box{x0, y0, x0 + sh.w / 3, y0 + sh.h / 3};
        case ShapeType::HLine: return Box{x0, y0, x0 + sh.w, y0 + 1};
        case ShapeType::VLine: return Box{x0, y0, x0 + 1, y0 + sh.h};
        case ShapeType::Count: break;
    }
    return Box{};
}

// The scene painted once: the empty table and the shapes over it,
// window-relative, on the background, over the smallest box that holds them
// (the screen around it is background).
struct Painted {
    Image reference;
    Box box;  // where the canvas lies in the window
    Image canvas;

    static Box boxOf(const Scene& s) {
        Box b{0, 0, s.refW, s.refH};
        for (const Shape& sh : s.shapes) {
            const Box e = extentOf(sh);
            if (e.empty()) continue;
            if (b.empty()) {
                b = e;
                continue;
            }
            b = Box{std::min(b.left, e.left), std::min(b.top, e.top), std::max(b.right, e.right),
                         std::max(b.bottom, e.bottom)};
        }
        if (b.empty()) return Box{};
        return Box{std::max(b.left, CanvasFrom), std::max(b.top, CanvasFrom),
                        std::min(b.right, CanvasFrom + CanvasSide), std::min(b.bottom, CanvasFrom + CanvasSide)};
    }

    explicit Painted(const Scene& s) : box(boxOf(s)) {
        reference.width = s.refW;
        reference.height = s.refH;
        reference.pixels.resize(static_cast<size_t>(s.refW) * static_cast<size_t>(s.refH));
        canvas.width = box.width();
        canvas.height = box.height();
        canvas.pixels.resize(static_cast<size_t>(box.width()) * static_cast<size_t>(box.height()));
        fillPixels(canvas.pixels.data(), canvas.pixels.size(), s.background);
        for (int y = 0; y < s.refH && s.refW > 0; ++y) {
            uint32_t* row = reference.row(y);
            fillClothRow(s, y, row, s.refW);
            std::copy(row, row + s.refW, canvas.row(y - box.top) - box.left);
        }
        for (const Shape& sh : s.shapes) paintShape(s, sh);
    }

    void put(const Scene& s, int x, int y, int colour) {
        const uint32_t c = colour == 4 ? clothAt(s, x, y) : s.palette[static_cast<size_t>(colour)];
        canvas.set(x - box.left, y - box.top, c);
    }

    void disc(const Scene& s, double X, double Y, double R, int colour) {
        for (int j = static_cast<int>(std::floor(Y - R)); j <= static_cast<int>(std::ceil(Y + R)); ++j)
            for (int i = static_cast<int>(std::floor(X - R)); i <= static_cast<int>(std::ceil(X + R)); ++i)
                if ((i - X) * (i - X) + (j - Y) * (j - Y) <= R * R) put(s, i, j, colour);
    }

    void paintShape(const Scene& s, const Shape& sh) {
        const int x0 = static_cast<int>(std::floor(sh.x));
        const int y0 = static_cast<int>(std::floor(sh.y));
        switch (sh.type) {
            case ShapeType::Disc: disc(s, sh.x, sh.y, sh.r, sh.colour); break;
            case ShapeType::Ring:
                disc(s, sh.x, sh.y, sh.r, sh.colour);
                disc(s, sh.x, sh.y, sh.r / 2, 4);
                break;
            case ShapeType::Rect:
                for (int j = 0; j < sh.h / 3; ++j)
                    for (int i = 0; i < sh.w / 3; ++i) put(s, x0 + i, y0 + j, sh.colour);
                break;
            case ShapeType::HLine:
                for (int i = 0; i < sh.w; ++i) put(s, x0 + i, y0, sh.colour);
                break;
            case ShapeType::VLine:
                for (int j = 0; j < sh.h; ++j) put(s, x0, y0 + j, sh.colour);
                break;
            case ShapeType::Count: break;
        }
    }
};

struct Rig {
    SharedState state;
    RowCopyDesktop desk;  // the screen filled with the background, once
    FakeMainWindow ui;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};

    // The painted scene with the window at (left, top): the canvas copied
    // onto the screen row by row.
    Rig(const Scene& s, const Painted& painted, int16_t left, int16_t top) : desk(s.background) {
        for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = BallRadii[k];
        setKindAndScale(state, static_cast<TableKind>(s.kind), s.percent);
        state.gameWindow = GameWindow{7, left, top, s.captureW, s.captureH};
        state.captureWidth = s.captureW;
        state.captureHeight = s.captureH;
        state.markRadius = s.earlierRadius;
        ui.trigger = s.trigger;

        const int w = painted.canvas.width;
        const int x0 = left + painted.box.left;
        const int from = std::clamp(-x0, 0, w);
        const int to = std::clamp(ScreenSide - x0, from, w);
        for (int j = 0; j < painted.canvas.height; ++j) {
            const int y = top + painted.box.top + j;
            if (y < 0 || y >= ScreenSide || from == to) continue;
            const uint32_t* src = painted.canvas.row(j);
            std::copy(src + from, src + to, desk.screen.row(y) + x0 + from);
        }
        if (s.kind != KindNone) pictures.reference[static_cast<size_t>(s.kind)] = painted.reference;
    }
};

struct Outcome {
    Point point;
    bool found = false;
    float radius = 0.0f;
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One locate of the scene's pointed position, checked against the outcomes
// above. With `actions`, the message loop runs them while the locator yields;
// `mutated` tells whether one of them changed the window, the kind or the mode.
Outcome locateAndCheck(Rig& rig, const Scene& s, const std::vector<uint8_t>* actions, bool& mutated) {
    SharedState& state = rig.state;
    const Point pointed{rig.state.gameWindow.left + s.pointedRel.x, rig.state.gameWindow.top + s.pointedRel.y};
    const int16_t left = state.gameWindow.left;
    const int16_t top = state.gameWindow.top;
    const int kind = state.currentKind;
    const float radiusBefore = state.markRadius;
    const int capturesBefore = rig.desk.captures;
    const int yieldsBefore = rig.desk.yields;

    size_t next = 0;
    mutated = false;
    rig.desk.onYield = [&]() {
        if (actions == nullptr || next >= actions->size()) return;
        const uint8_t a = (*actions)[next++];
        if (a >= 200 && a < 220) {
            // A second trigger while the locate yields: it must change nothing.
            const bool found = state.ballFound;
            const float r = state.markRadius;
            const int captures = rig.desk.captures;
            const Point other{pointed.x + a % 7 - 3, pointed.y + a % 5 - 2};
            FUZZ_CHECK(locateBall(rig.ctx, other) == other);
            FUZZ_CHECK(state.ballFound == found);
            FUZZ_CHECK(sameBits(state.markRadius, r));
            FUZZ_CHECK(rig.desk.captures == captures);
            FUZZ_CHECK(state.locating);
        } else if (a >= 220 && a < 235) {
            // A tracking tick: the game window moved.
            state.gameWindow.left = static_cast<int16_t>(state.gameWindow.left + a % 5 - 2);
            state.gameWindow.top = static_cast<int16_t>(state.gameWindow.top + a % 3 - 1);
            mutated = true;
        } else if (a >= 235 && a < 245) {
            rig.ui.trigger = a % 3;  // the user clicked another trigger mode
            mutated = true;
        } else if (a >= 245) {
            // A tracking tick saw another layout.
            setKindAndScale(state, static_cast<TableKind>(a % 5), state.scalePercent);
            mutated = true;
        }
    };

    const Point got = locateBall(rig.ctx, pointed);
    rig.desk.onYield = nullptr;

    // The scan limits and the ball's size at the display scale of the locate.
    const KindAtScale at = kindFactsAt(kind, s.percent);
    const float kindRadius = isTableKind(kind) ? scaledLength(BallRadii[kind], s.percent) : 0.0f;

    FUZZ_CHECK(!state.locating);
    FUZZ_CHECK(rig.desk.captures == capturesBefore + 1);
    const int yields = rig.desk.yields - yieldsBefore;
    FUZZ_CHECK(yields >= 0 && yields <= maxYieldsPerLocate(at));
    FUZZ_CHECK(std::isfinite(state.markRadius));

    // The capture is the one this locate took, in the frame of that moment.
    const Image& reference = rig.pictures.reference[static_cast<size_t>(kind)];
    const int wx = pointed.x - left;
    const int wy = pointed.y - top;
    // Only the box the locate can read was copied, clipped to the capture area.
    const Box reach = locateReach(Point{wx, wy}, at.outwardCeiling, at.radiusCeiling);
    const Point origin = rig.pictures.captureOrigin;
    const int boxW = std::max(0, std::min<int>(reach.right, s.captureW) - std::max(reach.left, 0));
    const int boxH = std::max(0, std::min<int>(reach.bottom, s.captureH) - std::max(reach.top, 0));
    const bool emptyBox = boxW == 0 || boxH == 0;
    FUZZ_CHECK(rig.pictures.capture.width == (emptyBox ? 0 : boxW));
    FUZZ_CHECK(rig.pictures.capture.height == (emptyBox ? 0 : boxH));
    if (!emptyBox) FUZZ_CHECK(origin.x == std::max(reach.left, 0) && origin.y == std::max(reach.top, 0));
    const bool pointedIsTable =
        rig.pictures.capture.pixelAt(wx - origin.x, wy - origin.y) == reference.pixelAt(wx, wy);

    // The same locate on a copy of the whole capture area gives the same
    // result: the box holds everything the locate can read.
    LocateOutcome outcome = LocateOutcome::OnTable;
    {
        Image whole;
        rig.desk.captureScreen(left, top, s.captureW, s.captureH, whole);
        --rig.desk.captures;
        float radius = radiusBefore;
        LocateInput in;
        in.box = &whole;
        in.reference = &reference;
        in.start = Point{wx, wy};
        in.kindRadius = kindRadius;
        in.band = at.facts.band;
        in.outwardCeiling = at.outwardCeiling;
        in.radiusCeiling = at.radiusCeiling;
        const bool automatic = rig.ui.trigger == TriggerAutomatic;  // as read at the size check
        in.bandApplies = [automatic] { return automatic; };
        in.workingRadius = &radius;
        const LocateResult r = locateInBox(in);
        outcome = r.outcome;
        FUZZ_CHECK(r.found == state.ballFound);
        FUZZ_CHECK(sameBits(radius, state.markRadius));
        if (r.outcome == LocateOutcome::OnTable) FUZZ_CHECK(got == pointed);
        else if (r.outcome == LocateOutcome::NoEdge) FUZZ_CHECK(got == (Point{0, 0}));
        else FUZZ_CHECK(got == (Point{r.centre.x + left, r.centre.y + top}));
    }

    const bool radiusUnchanged = sameBits(state.markRadius, radiusBefore);
    const int shift = maxCentreShift(at);
    const bool nearPointer = std::abs(got.x - pointed.x) <= shift && std::abs(got.y - pointed.y) <= shift;
    if (pointedIsTable) {
        FUZZ_CHECK(got == pointed);
        FUZZ_CHECK(!state.ballFound);
        FUZZ_CHECK(radiusUnchanged);
        FUZZ_CHECK(yields == 0);
    } else if (state.ballFound) {
        FUZZ_CHECK(nearPointer);
        FUZZ_CHECK(sameBits(state.markRadius, kindRadius));
    } else if (got == Point{0, 0} && radiusUnchanged) {
        // An edge scan failed.
    } else {
        FUZZ_CHECK(nearPointer);
        const float r = state.markRadius;
        // Every measured value lies one step around the range the search may visit.
        FUZZ_CHECK(r > -0.2f && r < at.radiusCeiling + 0.2f);
        const bool measurementFailed = r > at.radiusCeiling || r <= 0.0f;
        const bool sizeCheckFailed = rig.ui.trigger == TriggerAutomatic && !radiusInBand(kind, r, s.percent);
        // Or no ball's outline lies around the pointer, and the pointer is
        // on a mark alone (a line, a ring, the cue) or, in the automatic
        // mode, the chords' centre is no ball's.
        const bool notRound = outcome == LocateOutcome::NotRound;
        FUZZ_CHECK(measurementFailed || sizeCheckFailed || notRound);
    }
    return Outcome{got, state.ballFound, state.markRadius};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Scene scene = readScene(in);
    const Painted painted(scene);

    Rig rig(scene, painted, scene.left, scene.top);
    bool mutated = false;
    const Outcome first = locateAndCheck(rig, scene, &scene.yieldActions, mutated);
    if (mutated) return 0;

    // Again on the same desktop: nothing of the first locate may leak into the second.
    bool unused = false;
    const Outcome again = locateAndCheck(rig, scene, nullptr, unused);
    FUZZ_CHECK(again.point == first.point);
    FUZZ_CHECK(again.found == first.found);
    FUZZ_CHECK(sameBits(again.radius, first.radius));

    // The same scene with the window elsewhere, both captures wholly on the
    // screen: the same outcome, relative to the window.
    const int cw = std::max<int>(scene.captureW, 0);
    const int ch = std::max<int>(scene.captureH, 0);
    auto onScreen = [&](int l, int t) { return l >= 0 && t >= 0 && l + cw <= ScreenSide && t + ch <= ScreenSide; };
    if (!onScreen(scene.left, scene.top)) return 0;
    const auto left2 = static_cast<int16_t>((scene.left + 37) % (ScreenSide - cw + 1));
    const auto top2 = static_cast<int16_t>((scene.top + 53) % (ScreenSide - ch + 1));
    FUZZ_CHECK(onScreen(left2, top2));
    Rig moved(scene, painted, left2, top2);
    const Outcome there = locateAndCheck(moved, scene, nullptr, unused);
    FUZZ_CHECK(there.found == first.found);
    FUZZ_CHECK(sameBits(there.radius, first.radius));
    auto relative = [](Point p, int l, int t) { return Point{p.x - l, p.y - t}; };
    if (first.point == Point{0, 0} && !first.found && there.point == Point{0, 0}) return 0;  // both failed a scan
    FUZZ_CHECK(relative(there.point, left2, top2) == relative(first.point, scene.left, scene.top));
    return 0;
}
