// Our ball locator against OpenCV's Hough circle transform, side by side from
// one run. A PoolOriginal table (R 12.6) with ten balls at known centres whose
// fractional parts cover the pixel, drawn once crisp and once anti-aliased.
//
// Ours is given what the program gives it: the capture, the empty table and
// the cursor on the pixel nearest the centre (or a few pixels off it). Hough
// is given the picture only, converted to grey and lightly blurred, with the
// radius range around the true radius; it runs once on the whole table (all
// balls at once) and once on a small square around the cursor (the same task
// as ours). The capture itself is outside every timing.
#include <opencv2/imgproc.hpp>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rules/aim/aim_view.h"
#include "bench_scene.h"

namespace velmora::bench {
namespace {

constexpr TableKind Kind = PoolOriginal;
const double R = KindRadius[Kind];

// Hough settings: the radius range is the true radius +-2 pixels and centres
// at least one ball diameter apart. param1 and param2 of each method lie in
// the middle of the range that `hough_compare --tune` finds best over both
// pictures (most balls found, then fewest false circles).
constexpr int BlurSize = 5;
constexpr double BlurSigma = 1.0;
const int MinRadius = static_cast<int>(std::floor(R)) - 2;
const int MaxRadius = static_cast<int>(std::ceil(R)) + 2;
const double MinDist = 2 * R;
constexpr double AltDp = 1.5;

struct HoughParams { double param1, param2; };
HoughParams gradientParams{30, 14};  // Canny high threshold, accumulator votes
HoughParams altParams{20, 0.7};      // Scharr gradient threshold, circle perfectness

// CPU time of this thread, so other work on the machine does not count.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Mean seconds per call of f, over at least 0.3 s and 3 calls.
double secondsPerRun(const std::function<void()>& f) {
    int runs = 0;
    const double start = threadSeconds();
    double elapsed = 0;
    do {
        f();
        ++runs;
        elapsed = threadSeconds() - start;
    } while (elapsed < 0.3 || runs < 3);
    return elapsed / runs;
}

cv::Mat toMat(const Image& img) {
    cv::Mat m(img.height, img.width, CV_8UC3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto c = static_cast<uint32_t>(img.pixelAt(x, y));
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(channel(c, 16), channel(c, 8), channel(c, 0));  // B, G, R
        }
    return m;
}

struct Circle { double x, y; };

std::vector<Circle> hough(const cv::Mat& bgr, int method) {
    cv::Mat grey, blurred;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blurred, cv::Size(BlurSize, BlurSize), BlurSigma);
    std::vector<cv::Vec3f> found;
    if (method == cv::HOUGH_GRADIENT)
        cv::HoughCircles(blurred, found, cv::HOUGH_GRADIENT, 1, MinDist, gradientParams.param1, gradientParams.param2,
                         MinRadius, MaxRadius);
    else
        cv::HoughCircles(blurred, found, cv::HOUGH_GRADIENT_ALT, AltDp, MinDist, altParams.param1, altParams.param2,
                         MinRadius, MaxRadius);
    std::vector<Circle> out;
    for (const cv::Vec3f& c : found) out.push_back(Circle{c[0], c[1]});
    return out;
}

struct Row {
    std::string picture, method;
    int found = 0, total = 0, falseCircles = -1;  // -1: not applicable
    double sumError = 0, maxError = 0;
    double secondsPerBall = 0;
    void add(double error) {
        ++found;
        sumError += error;
        maxError = std::max(maxError, error);
    }
};

// Matches detections to the true centres: the nearest detection within R/2.
void score(Row& row, const std::vector<Ball>& balls, const std::vector<Circle>& circles) {
    std::vector<bool> used(circles.size(), false);
    for (const Ball& b : balls) {
        int best = -1;
        double bestError = R / 2;
        for (size_t i = 0; i < circles.size(); ++i) {
            const double e = std::hypot(circles[i].x - b.x, circles[i].y - b.y);
            if (!used[i] && e < bestError) {
                best = static_cast<int>(i);
                bestError = e;
            }
        }
        if (best >= 0) {
            used[static_cast<size_t>(best)] = true;
            row.add(bestError);
        }
    }
    row.falseCircles = 0;
    for (bool u : used) row.falseCircles += !u;
}

Row ours(const std::string& picture, const Image& reference, const Image& capture, const std::vector<Ball>& balls,
         int mode, int offX, int offY, const char* method) {
    Scene scene(Kind, reference, capture);
    scene.ui.trigger = mode;
    Row row{picture, method};
    row.total = static_cast<int>(balls.size());
    std::vector<Point> pointers;
    for (const Ball& b : balls)
        pointers.push_back(Point{static_cast<int>(std::floor(b.x + 0.5)) + offX, static_cast<int>(std::floor(b.y + 0.5)) + offY});
    for (size_t i = 0; i < balls.size(); ++i) {
        const Point c = locateBall(scene.ctx, pointers[i]);
        if (scene.state.ballFound) row.add(std::hypot(c.x - balls[i].x, c.y - balls[i].y));
    }
    const double perPass = secondsPerRun([&] {
        for (int rep = 0; rep < 1000; ++rep)
            for (const Point& p : pointers) {
                const Point c = locateBall(scene.ctx, p);
                asm volatile("" : : "r"(c.x), "r"(c.y));
            }
    });
    row.secondsPerBall = perPass / 1000 / std::max(row.found, 1);
    return row;
}

Row houghWhole(const std::string& picture, const cv::Mat& bgr, const std::vector<Ball>& balls, int method,
               const char* name) {
    Row row{picture, name};
    row.total = static_cast<int>(balls.size());
    score(row, balls, hough(bgr, method));
    row.secondsPerBall = secondsPerRun([&] { hough(bgr, method); }) / std::max(row.found, 1);
    return row;
}

// Hough on a square of side 4R around the cursor: the circle nearest the
// cursor is the answer.
Row houghAroundCursor(const std::string& picture, const cv::Mat& bgr, const std::vector<Ball>& balls, int method,
                      const char* name) {
    Row row{picture, name};
    row.total = static_cast<int>(balls.size());
    const int half = static_cast<int>(std::ceil(2 * R));
    auto locate = [&](const Ball& b, Circle& out) {
        const int cx = static_cast<int>(std::floor(b.x + 0.5)), cy = static_cast<int>(std::floor(b.y + 0.5));
        const cv::Rect roi = cv::Rect(cx - half, cy - half, 2 * half + 1, 2 * half + 1) & cv::Rect(0, 0, bgr.cols, bgr.rows);
        bool any = false;
        double bestD = 1e9;
        for (const Circle& c : hough(bgr(roi), method)) {
            const double d = std::hypot(c.x + roi.x - cx, c.y + roi.y - cy);
            if (d < bestD) {
                bestD = d;
                out = Circle{c.x + roi.x, c.y + roi.y};
                any = true;
            }
        }
        return any;
    };
    for (const Ball& b : balls) {
        Circle c{};
        if (locate(b, c)) {
            const double e = std::hypot(c.x - b.x, c.y - b.y);
            if (e < R / 2) row.add(e);
        }
    }
    const double perPass = secondsPerRun([&] {
        for (const Ball& b : balls) {
            Circle c{};
            locate(b, c);
        }
    });
    row.secondsPerBall = perPass / std::max(row.found, 1);
    return row;
}

// Grid search of param1 x param2 for both methods over both pictures, whole
// table: prints every setting with its found and false counts and the best.
void tune(const std::vector<cv::Mat>& pictures, const std::vector<Ball>& balls) {
    struct Grid { int method; const char* name; HoughParams* params; std::vector<double> p1, p2; };
    Grid grids[] = {
        {cv::HOUGH_GRADIENT, "HOUGH_GRADIENT", &gradientParams, {10, 15, 20, 30, 40, 50, 60, 80, 100, 150}, {6, 8, 10, 12, 14, 16, 20, 25}},
        {cv::HOUGH_GRADIENT_ALT, "HOUGH_GRADIENT_ALT", &altParams, {10, 15, 20, 30, 50, 80, 100, 150, 200, 300},
         {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
    };
    for (Grid& g : grids) {
        HoughParams best{};
        int bestFound = -1, bestFalse = 0;
        for (double p1 : g.p1)
            for (double p2 : g.p2) {
                *g.params = HoughParams{p1, p2};
                int found = 0, falseCircles = 0;
                for (const cv::Mat& m : pictures) {
                    Row row;
                    score(row, balls, hough(m, g.method));
                    found += row.found;
                    falseCircles += row.falseCircles;
                }
                std::printf("%-20s param1 %5.0f param2 %5.2f: found %2d false %3d\n", g.name, p1, p2, found, falseCircles);
                if (found > bestFound || (found == bestFound && falseCircles < bestFalse)) {
                    best = HoughParams{p1, p2};
                    bestFound = found;
                    bestFalse = falseCircles;
                }
            }
        *g.params = best;
        std::printf("best %s: param1 %.0f param2 %.2f (found %d of %zu, %d false)\n\n", g.name, best.param1, best.param2,
                    bestFound, pictures.size() * balls.size(), bestFalse);
    }
}

void print(const std::vector<Row>& rows) {
    std::printf("%-14s %-40s %7s %7s %10s %10s %14s %10s\n", "picture", "method", "found", "false", "mean err",
                "max err", "time/located", "x ours");
    std::string lastPicture;
    double oursTime = 0;
    for (const Row& r : rows) {
        if (r.picture != lastPicture) {
            lastPicture = r.picture;
            oursTime = r.secondsPerBall;  // the first row of each picture is ours
        }
        char found[16], falseCircles[16];
        std::snprintf(found, sizeof found, "%d/%d", r.found, r.total);
        if (r.falseCircles < 0) std::snprintf(falseCircles, sizeof falseCircles, "-");
        else std::snprintf(falseCircles, sizeof falseCircles, "%d", r.falseCircles);
        const double mean = r.found ? r.sumError / r.found : NAN;
        std::printf("%-14s %-40s %7s %7s %8.3fpx %8.3fpx %11.3f us %10.0f\n", r.picture.c_str(), r.method.c_str(), found,
                    falseCircles, mean, r.maxError, r.secondsPerBall * 1e6, r.secondsPerBall / oursTime);
    }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora;
    using namespace velmora::bench;
    cv::setNumThreads(1);  // one core, like the locator

    const Image reference = emptyTable(Kind);
    const std::vector<Ball> balls = tableBalls(Kind);
    std::vector<Image> captures;
    std::vector<cv::Mat> mats;
    for (bool antiAliased : {false, true}) {
        Image capture = reference;
        for (const Ball& b : balls) antiAliased ? drawAntiAliased(capture, b, R) : drawCrisp(capture, b, R);
        captures.push_back(capture);
        mats.push_back(toMat(capture));
    }
    if (argc > 1 && std::string(argv[1]) == "--tune") {
        tune(mats, balls);
        return 0;
    }

    std::vector<Row> rows;
    for (int antiAliased = 0; antiAliased < 2; ++antiAliased) {
        const Image& capture = captures[static_cast<size_t>(antiAliased)];
        const cv::Mat& bgr = mats[static_cast<size_t>(antiAliased)];
        const std::string picture = antiAliased ? "anti-aliased" : "crisp";

        rows.push_back(ours(picture, reference, capture, balls, TriggerHotkey, 0, 0, "velmora locate, no size check"));
        rows.push_back(ours(picture, reference, capture, balls, TriggerAutomatic, 0, 0, "velmora locate, automatic (size check)"));
        rows.push_back(ours(picture, reference, capture, balls, TriggerHotkey, 4, -3, "velmora locate, cursor (+4,-3) off"));
        rows.push_back(houghWhole(picture, bgr, balls, cv::HOUGH_GRADIENT, "HOUGH_GRADIENT, whole table"));
        rows.push_back(houghWhole(picture, bgr, balls, cv::HOUGH_GRADIENT_ALT, "HOUGH_GRADIENT_ALT, whole table"));
        rows.push_back(houghAroundCursor(picture, bgr, balls, cv::HOUGH_GRADIENT, "HOUGH_GRADIENT, 4R square at cursor"));
        rows.push_back(houghAroundCursor(picture, bgr, balls, cv::HOUGH_GRADIENT_ALT, "HOUGH_GRADIENT_ALT, 4R square at cursor"));
    }
    std::printf("Ball locator vs Hough circles: PoolOriginal 800x464, R %.1f, %zu balls, one thread\n", R, balls.size());
    std::printf("Hough: grey, Gaussian %dx%d sigma %.1f, radius %d..%d, minDist %.1f; GRADIENT dp 1 param1 %.0f param2 %.0f; "
                "ALT dp %.1f param1 %.0f param2 %.2f\n",
                BlurSize, BlurSize, BlurSigma, MinRadius, MaxRadius, MinDist, gradientParams.param1,
                gradientParams.param2, AltDp, altParams.param1, altParams.param2);
    std::printf("time/located: time of all calls / balls found; x ours: against the first row of the same picture\n\n");
    print(rows);
    return 0;
}
