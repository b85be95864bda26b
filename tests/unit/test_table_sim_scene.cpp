// The simulator's scene file (tools/table-sim/scene.cpp): its lines and the
// picture it paints, natively; the end-to-end bench checks the same picture
// on the screen under Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "ball_art.h"
#include "assets/table_art.h"
#include "model/kinds.h"
#include "vision/locator.h"
#include "scene.h"

namespace tablesim {
namespace {

using velmora::BallLook;

TEST(TableSimScene, OldLinesMeanWhatTheyAlwaysMeant) {
    const Scene s = parseScene("ball 1 2\nball 1.5 2.5 3\nball 1 2 FF0000\nball 1 2 4 00FF00\nrect 1 2 3 4 0000FF\n");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.items.size(), 5u);
    EXPECT_EQ(s.items[0].ball.radius, -1);
    EXPECT_EQ(s.items[0].ball.colour, 0xFFFFFFu);
    EXPECT_EQ(s.items[0].ball.look, BallLook::Plain);
    EXPECT_EQ(s.items[1].ball.radius, 3);
    EXPECT_EQ(s.items[2].ball.colour, 0x0000FFu);  // RRGGBB FF0000 is 0x00BBGGRR 0x0000FF
    EXPECT_EQ(s.items[3].ball.radius, 4);
    EXPECT_EQ(s.items[3].ball.colour, 0x00FF00u);
    EXPECT_EQ(s.items[4].type, SceneItem::Type::Rect);
    EXPECT_EQ(s.lit, Scene::Lit::Unset);
}

TEST(TableSimScene, BallLooksNumbersAndTheirColours) {
    const Scene s = parseScene(
        "ball 10 20 solid 3\n"
        "ball 10 20 12.6 striped 11\n"
        "ball 10 20 0A683E solid\n"
        "ball 10 20 13 102030 eight\n"
        "ball 10 20 cue\n"
        "ball 10 20 eight\n"
        "ball 10 20 5 plain\n"
        "ball 10 20 striped\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.items.size(), 8u);
    const Ball& solid = s.items[0].ball;
    EXPECT_EQ(solid.look, BallLook::Solid);
    EXPECT_EQ(solid.number, 3);
    EXPECT_EQ(solid.radius, -1);
    EXPECT_EQ(solid.colour, velmora::PoolBallColour(3));
    EXPECT_EQ(s.items[1].ball.look, BallLook::Striped);
    EXPECT_EQ(s.items[1].ball.colour, velmora::PoolBallColour(11));
    EXPECT_EQ(s.items[1].ball.radius, 12.6);
    EXPECT_EQ(s.items[2].ball.colour, velmora::rgb(0x0A, 0x68, 0x3E));
    EXPECT_EQ(s.items[2].ball.number, 0);
    EXPECT_EQ(s.items[3].ball.colour, velmora::rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(s.items[3].ball.look, BallLook::Eight);
    EXPECT_EQ(s.items[4].ball.colour, velmora::PoolBallColour(0));
    EXPECT_EQ(s.items[5].ball.colour, velmora::PoolBallColour(8));
    EXPECT_EQ(s.items[6].ball.look, BallLook::Plain);
    EXPECT_EQ(s.items[6].ball.colour, 0xFFFFFFu);
    EXPECT_EQ(s.items[7].ball.colour, 0xFFFFFFu);  // a stripe of no number: white
}

TEST(TableSimScene, LinesCuesAndTheLitCloth) {
    const Scene s = parseScene("line 1 2 3.5 4 FFFFFF\nline 1 2 3 4 00FF00 2.5\ncue 10 20 300 40.5\nlit 42\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].type, SceneItem::Type::Line);
    EXPECT_EQ(s.items[0].line.x2, 3.5);
    EXPECT_EQ(s.items[0].line.width, 1.0);
    EXPECT_EQ(s.items[1].line.width, 2.5);
    EXPECT_EQ(s.items[1].line.colour, 0x00FF00u);
    EXPECT_EQ(s.items[2].type, SceneItem::Type::Cue);
    EXPECT_EQ(s.items[2].cue.buttY, 40.5);
    EXPECT_EQ(s.lit, Scene::Lit::On);
    EXPECT_EQ(s.litSeed, 42u);

    EXPECT_EQ(parseScene("lit\n").litSeed, 1u);
    EXPECT_EQ(parseScene("lit 4294967295\n").litSeed, 4294967295u);
    EXPECT_EQ(parseScene("lit 3\nlit off\n").lit, Scene::Lit::Off);  // the last one wins
}

TEST(TableSimScene, BadNewLinesAreReportedAndSkipped) {
    const char* bad[] = {
        "ball 1 2 shiny",          "ball 1 2 solid x",        "ball 1 2 solid 100",
        "ball 1 2 cue 3",          "ball 1 2 plain 3",        "ball 1 2 solid 3 4",
        "ball 1 2 FF0000 solid 1 2", "ball 1 2 3 FF0000 solid 1 x", "line 1 2 3 4",
        "line 1 2 3 4 FFFFFF 0",   "line 1 2 3 4 FFFFFF 65",  "line 1 2 3 x FFFFFF",
        "cue 1 2 3",               "cue 1 2 3 4 5",           "lit x",
        "lit -1",                  "lit 4294967296",          "lit 1 2",
        "ghost 1",                 "ghost 1 x",               "ghost 1 2 0.5",
        "ghost 1 2 3 FFFFFF 4",    "ghost 1 2 3 FFFFFG",      "ghost 1 2 FFFFFF 3",
    };
    for (const char* line : bad) {
        const Scene s = parseScene(line);
        EXPECT_EQ(s.errors.size(), 1u) << line;
        EXPECT_TRUE(s.items.empty()) << line;
        EXPECT_EQ(s.lit, Scene::Lit::Unset) << line;
    }
}

// FNV-1a over the red, green and blue bytes, row by row: the bench computes
// the same over a screenshot of the simulator's window.
uint64_t frameChecksum(const velmora::Image& img) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t c : img.pixels)
        for (int shift : {0, 8, 16}) {
            h ^= (c >> shift) & 0xFF;
            h *= 0x100000001B3ull;
        }
    return h;
}

// The scene of tests/e2e/test_table_sim.py, test_game_like_scene_is_painted_as_natively:
// keep the two alike.
const char* const GameLikeScene =
    "lit 5\n"
    "ball 200 150 solid 1\n"
    "ball 240.5 150.25 striped 11\n"
    "ball 280 150 eight\n"
    "ball 320 150 cue\n"
    "ball 360 150 12.6 0A683E solid\n"
    "ball 400 150 12 FF0000\n"
    "rect 10 500 30 20 123456\n"
    "line 320 150 600 300 FFFFFF 1.5\n"
    "cue 305 145 100 60\n";

TEST(TableSimScene, GameLikeSceneChecksum) {
    const Scene s = parseScene(GameLikeScene);
    ASSERT_TRUE(s.errors.empty());
    TableChoice choice;
    choice.texture = true;
    const velmora::Image frame = renderFrame(s, 3, choice);
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(frameChecksum(frame)));
    // The same number in tests/e2e/test_table_sim.py: the MinGW build paints these bytes too.
    EXPECT_STREQ(text, "84eefb63da48554b");
}

TEST(TableSimScene, LitFromTheCommandLineOrTheScene) {
    TableChoice plain, lit;
    lit.lit = true;
    lit.litSeed = 9;
    const Scene empty = parseScene("");
    const velmora::Image a = renderFrame(empty, 3, plain);
    velmora::Image table = velmora::renderEmptyTable(velmora::PoolOriginal);
    for (int y = 0; y < table.height; ++y)
        for (int x = 0; x < table.width; ++x) ASSERT_EQ(a.pixelAt(x, y), table.pixelAt(x, y));
    EXPECT_EQ(a.pixelAt(5, 599), static_cast<int32_t>(Background));
    velmora::lightCloth(table, velmora::PoolOriginal, 9);
    const velmora::Image b = renderFrame(empty, 3, lit);
    for (int y = 0; y < table.height; ++y)
        for (int x = 0; x < table.width; ++x) ASSERT_EQ(b.pixelAt(x, y), table.pixelAt(x, y));
    // The scene's line wins over the command line, both ways.
    EXPECT_TRUE(renderFrame(parseScene("lit off\n"), 3, lit).pixels == a.pixels);
    EXPECT_TRUE(renderFrame(parseScene("lit 9\n"), 3, plain).pixels == b.pixels);
}

// The ghost ball: an outline whose outer edge lies at its radius, the kind's
// ball radius unless given, drawn over the balls with the aim.
TEST(TableSimScene, GhostBallOutline) {
    const Scene s = parseScene("ghost 200 300\nghost 400.5 300 20 00FF00\nball 200 300 4 FF0000\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].type, SceneItem::Type::Ghost);
    EXPECT_EQ(s.items[0].ghost.radius, -1.0);
    EXPECT_EQ(s.items[0].ghost.colour, 0xFFFFFFu);
    EXPECT_EQ(s.items[1].ghost.radius, 20.0);
    EXPECT_EQ(s.items[1].ghost.colour, velmora::rgb(0, 255, 0));
    TableChoice plain;
    const velmora::Image empty = renderFrame(parseScene(""), 3, plain);
    const velmora::Image frame = renderFrame(s, 3, plain);
    auto changed = [&](int x, int y) { return frame.pixelAt(x, y) != empty.pixelAt(x, y); };
    // Kind 3: radius 12.6. The stroke lies within it, the middle and beyond stay cloth.
    for (int deg = 0; deg < 360; deg += 30) {
        const double a = deg * 3.14159265358979323846 / 180;
        auto at = [&](double r) {
            return std::pair<int, int>{static_cast<int>(std::lround(200 + r * std::cos(a))),
                                       static_cast<int>(std::lround(300 + r * std::sin(a)))};
        };
        const auto [ix, iy] = at(11.8);
        const auto [ox, oy] = at(14.0);
        const auto [mx, my] = at(7.0);
        EXPECT_TRUE(changed(ix, iy)) << deg;
        EXPECT_FALSE(changed(ox, oy)) << deg;
        EXPECT_FALSE(changed(mx, my)) << deg;
    }
    EXPECT_EQ(frame.pixelAt(420, 300), static_cast<int32_t>(velmora::rgb(0, 255, 0)));  // rounded from 420.5 - 0.75
    EXPECT_FALSE(changed(410, 300));
    // The ball painted after the ghost's line in the file still lies beneath the ghost's stroke.
    EXPECT_EQ(frame.pixelAt(200, 300), static_cast<int32_t>(velmora::rgb(255, 0, 0)));
}

TEST(TableSimScene, TheAimIsDrawnOverTheBalls) {
    const Scene s = parseScene("line 100 300 300 300 0000FF 3\nball 200 300 20 00FF00\n");
    const velmora::Image frame = renderFrame(s, 3, TableChoice{});
    EXPECT_EQ(frame.pixelAt(200, 300), static_cast<int32_t>(velmora::rgb(0, 0, 255)));
    EXPECT_EQ(frame.pixelAt(200, 310), static_cast<int32_t>(velmora::rgb(0, 255, 0)));
}


// The scenes of tests/e2e/test_aiming.py, test_touching_balls_under_the_games_marks:
// keep the two alike. Each target touches other balls and lies under the
// game's aiming line (from the cue ball to the pointer), its ghost ball and
// the cue stick; the locate from the pointer finds the target's own centre,
// as it would on the ball alone, in every trigger mode.
struct MarkedTarget {
    const char* scene;
    int x, y;    // the target's centre
    int px, py;  // the pointer
};
const MarkedTarget MarkedTargets[] = {
    {"ball 400 200 solid 3\nball 421.87 187.38 solid 4\nball 421.87 212.63 striped 10\n"
     "ball 443.73 174.75 solid 6\nball 443.73 200 striped 12\nball 443.73 225.25 solid 2\n"
     "ball 250 260 cue\nline 250 260 397 202 FFFFFF 1.5\nghost 376.6 209.36\ncue 234.59 266.17 36.44 345.43\n",
     400, 200, 397, 202},
    {"ball 300 120 solid 5\nball 325.25 120 striped 9\nball 274.75 120 solid 1\n"
     "ball 200 300 cue\nline 200 300 302 117 FFFFFF 1.5\nghost 287.76 142.03\ncue 191.94 314.51 88.3 501.1\n",
     300, 120, 302, 117},
    {"ball 600 150 solid 7\nball 600 175.25 striped 14\nball 600 200.5 solid 2\n"
     "ball 500 60 cue\nline 500 60 603 149 FFFFFF 1.5\nghost 581.27 133.14\ncue 487.66 48.89 440.54 6.48\n",
     600, 150, 603, 149},
};

TEST(TableSimScene, TouchingTargetsUnderTheGamesMarksAreLocatedAsAlone) {
    TableChoice plain;
    const velmora::Image empty = renderFrame(parseScene(""), 3, plain);
    int chordsAloneRight = 0;
    for (const MarkedTarget& t : MarkedTargets) {
        SCOPED_TRACE(t.scene);
        const Scene s = parseScene(t.scene);
        ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
        const velmora::Image frame = renderFrame(s, 3, plain);
        for (bool automatic : {true, false}) {
            velmora::LocateInput in;
            in.box = &frame;
            in.reference = &empty;
            in.start = velmora::Point{t.px, t.py};
            in.kindRadius = 12.6f;
            in.band = velmora::kindFacts(3).band;
            in.bandApplies = [automatic] { return automatic; };
            const velmora::LocateResult got = velmora::locateInBox(in);
            EXPECT_TRUE(got.found) << automatic;
            EXPECT_EQ(got.centre, (velmora::Point{t.x, t.y})) << automatic;
            in.secondLook = false;
            const velmora::LocateResult chords = velmora::locateInBox(in);
            chordsAloneRight += chords.found && chords.centre == velmora::Point{t.x, t.y} ? 1 : 0;
        }
    }
    // The marks and the neighbours do spoil the chords alone.
    EXPECT_LT(chordsAloneRight, 6);
}

}  // namespace
}  // namespace tablesim
