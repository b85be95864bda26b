// Learning the empty table from the live game through the whole program: when
// a step may run, the learned picture taking over from the built-in one (and
// never from a supplied one), saving and loading per user, forgetting, and the
// settings panel's line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake/splitmix.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/learning.h"
#include "rules/aim/shot_solver.h"
#include "rules/aim/table_pictures.h"
#include "app/app.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "rules/tracking/table_kind.h"
#include "model/texts.h"

namespace velmora {
namespace {

constexpr uint32_t GamePid = 4242;
constexpr int L = 40, T = 30;  // the game window's outer top-left corner
constexpr TableKind Kind = PoolOriginal;
constexpr double Radius = 12.6;
const char* const File = "learned-table3.bin";

bool isProbePoint(int x, int y) {
    return (x == KindProbe.x && y == KindProbe.y) || (x == PoolEnlargedProbe.x && y == PoolEnlargedProbe.y) ||
           (x == TitleBarProbe.x && y == TitleBarProbe.y);
}

// The game as it really draws the table: the built-in picture with a fine
// texture that changes every pixel but the probe points, so against the
// built-in picture every pixel of the cloth is foreign.
Image texturedTable(TableKind kind) {
    Image img = renderEmptyTable(kind);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (isProbePoint(x, y)) continue;
            const uint64_t n = mixBits((static_cast<uint64_t>(y) << 32) | static_cast<uint64_t>(x));
            const uint32_t flip = static_cast<uint32_t>(1 + n % 3) | (static_cast<uint32_t>((n >> 8) % 4) << 8) |
                                  (static_cast<uint32_t>((n >> 16) % 4) << 16);
            img.set(x, y, static_cast<uint32_t>(img.pixelAt(x, y)) ^ flip);
        }
    return img;
}

struct Ball {
    int x, y;
    uint32_t colour;
};

// The running program on the in-memory desktop, the game window of kind 3
// (800 x 600) at (L, T) showing the textured table, the built-in pictures in use.
struct Rig {
    FakeDesktop desk{1000, 700, 0x202020};
    FakeMainWindow ui;
    std::unique_ptr<App> app;
    Image table = texturedTable(Kind);
    uint64_t seed = 1;

    Rig() {
        desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
        desk.paint(table, L, T);
        desk.cursor = Point{990, 690};  // off the table: no aim
    }

    // Start-up as the program does it: pictures first, then startAimer.
    void start(PictureSource source3 = PictureSource::BuiltIn, const Image* supplied = nullptr) {
        app = std::make_unique<App>(desk, ui);
        ASSERT_TRUE(app->loadMainWindow());
        for (int k = 1; k <= 4; ++k) app->pictures().reference[k] = renderEmptyTable(static_cast<TableKind>(k));
        app->pictures().source[Kind] = source3;
        if (supplied) app->pictures().reference[Kind] = *supplied;
        app->startAimer();
    }

    Context& ctx() { return app->context(); }
    SharedState& state() { return app->state(); }
    Pictures& pictures() { return app->pictures(); }
    const TableLearner* model() { return pictures().learning[Kind].model.get(); }

    void paintBall(const Ball& b) {
        for (int j = b.y - 13; j <= b.y + 13; ++j)
            for (int i = b.x - 13; i <= b.x + 13; ++i)
                if ((i - b.x) * (i - b.x) + (j - b.y) * (j - b.y) <= Radius * Radius)
                    desk.screen.set(L + i, T + j, b.colour);
    }

    // A new moment of play: the table with eight balls somewhere on the cloth.
    void newMoment() {
        desk.paint(table, L, T);
        for (int b = 0; b < 8; ++b) {
            const int x = 90 + static_cast<int>(mixBits(++seed) % 620);
            const int y = 100 + static_cast<int>(mixBits(++seed) % 290);
            paintBall(Ball{x, y, static_cast<uint32_t>(mixBits(++seed)) & 0xFFFFFF});
        }
    }

    // The writer's ends of saves come through the message loop between ticks.
    void deliverFileEvents() {
        for (const auto& e : desk.takeFileEvents()) app->onUserFileWritten(e.ticket, e.written);
        for (const auto& e : desk.takeReadEvents()) app->onUserFileRead(e.ticket, e.read, e.bytes);
    }
    void tick() {
        deliverFileEvents();
        app->onTimer(TimerId::Timer1);
    }

    // Plays new moments until the learned picture is in use; returns the ticks.
    int learnUntilLearned(int limit = 40) {
        for (int n = 1; n <= limit; ++n) {
            newMoment();
            tick();
            if (pictures().source[Kind] == PictureSource::Learned) return n;
        }
        return -1;
    }

    // Shares of the playing area whose reference pixel equals the game's table.
    double shareLikeTheGame() {
        const Image& ref = pictures().reference[Kind];
        const int x0 = kindFacts(Kind).pocketX[1] + 2, x1 = kindFacts(Kind).pocketX[3] - 2;
        const int y0 = kindFacts(Kind).pocketY[2] + 2, y1 = kindFacts(Kind).pocketY[5] - 2;
        long same = 0, all = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x, ++all) same += ref.pixelAt(x, y) == table.pixelAt(x, y) ? 1 : 0;
        return static_cast<double>(same) / static_cast<double>(all);
    }

    // A ball on the bare table, the cursor resting on it, and an aim.
    void aimAtBall(int x, int y) {
        desk.paint(table, L, T);
        paintBall(Ball{x, y, 0xF0F0F0});
        desk.cursor = Point{L + x + 3, T + y - 2};
        desk.cursorMoves.clear();
        aimAtCursor(ctx());
    }
};

// --- when learning runs -------------------------------------------------------

struct ConditionCase {
    const char* name;
    std::function<void(Rig&)> arrange;  // runs after one recognising tick, before the tick under test
    bool learns;
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

class LearningConditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(LearningConditions, CapturesOnlyTheRecognisedTableAtRest) {
    const ConditionCase& c = GetParam();
    Rig r;
    r.start();
    // As if an earlier tick had recognised the kind, with nothing learned yet.
    setKindAndScale(r.state(), Kind, r.state().scalePercent);

    c.arrange(r);
    r.newMoment();
    const int capturesBefore = r.desk.captures;
    r.tick();

    if (c.learns) {
        ASSERT_NE(r.model(), nullptr);
        EXPECT_EQ(r.model()->acceptedCaptures(), 1);
        EXPECT_EQ(r.desk.captures, capturesBefore + 1);
        EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 6%，1 次）");
    } else {
        EXPECT_EQ(r.model(), nullptr) << "no model for a kind that was not learned";
        EXPECT_EQ(r.desk.captures, capturesBefore);
    }
}

void resize(Rig& r, int w, int h) { r.desk.windows[0].rect = Box{L, T, L + w, T + h}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, LearningConditions,
    ::testing::Values(
        ConditionCase{"recognised_at_rest", [](Rig&) {}, true},
        ConditionCase{"exactly_the_picture_size", [](Rig& r) { resize(r, 800, 464); }, true},
        ConditionCase{"kind_chosen_by_hand",
                      [](Rig& r) {
                          r.table.set(KindProbe.x, KindProbe.y, 0x010203);
                          r.ui.combo = 2;
                      },
                      false},
        ConditionCase{"probe_colour_that_changes_nothing",
                      [](Rig& r) { r.table.set(KindProbe.x, KindProbe.y, 0x415D92); }, false},
        ConditionCase{"aim_active", [](Rig& r) { r.state().aim.aimActive = true; }, false},
        ConditionCase{"locate_running", [](Rig& r) { r.state().locating = true; }, false},
        ConditionCase{"window_lower_than_the_picture", [](Rig& r) { resize(r, 800, 463); }, false},
        ConditionCase{"window_narrower_than_the_picture", [](Rig& r) { resize(r, 799, 600); }, false},
        ConditionCase{"game_minimised",
                      [](Rig& r) {
                          r.desk.windows[0].rect = Box{-32000, -32000, -31840, -31970};
                          r.desk.windows[0].minimised = true;
                      },
                      false},
        ConditionCase{"game_closed", [](Rig& r) { r.desk.windows.clear(); }, false}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST(Learning, TheSameMomentTwiceIsCountedOnce) {
    Rig r;
    r.start();
    r.newMoment();
    r.tick();
    r.tick();  // nothing moved on the table
    ASSERT_NE(r.model(), nullptr);
    EXPECT_EQ(r.model()->acceptedCaptures(), 1);
    // The locator's capture is not the learner's: PicT keeps what the last locate saw.
    EXPECT_EQ(r.pictures().capture.width, 0);
}

// Whole copies made by the steps of `ticks` tracking ticks: the learner's own
// copies are the picture-sized ones, the sample rows are one pixel high.
int wholeCopies(Rig& r, int ticks) {
    int whole = 0;
    for (int i = 0; i < ticks; ++i) {
        const int before = r.desk.captures;
        r.tick();
        if (r.desk.captures > before && r.desk.lastCapture.bottom - r.desk.lastCapture.top == 464) ++whole;
    }
    return whole;
}

TEST(Learning, UnchangedSampleRowsSkipTheWholeCopy) {
    Rig r;
    r.start();
    r.newMoment();
    r.tick();
    ASSERT_EQ(r.model()->acceptedCaptures(), 1);

    // Nothing moved: the sample rows alone, one pixel high each.
    const int before = r.desk.captures;
    r.tick();
    EXPECT_EQ(r.desk.captures - before, SampleRows);
    EXPECT_EQ(r.desk.lastCapture.bottom - r.desk.lastCapture.top, 1);

    // The rows lie at (2j + 1) * 464 / 64: ... 137, 152, 166 ...; the next step
    // reads rows 1, 5, 9, 13, ...: a ball across row 9 (137) is a whole copy, counted.
    r.paintBall(Ball{300, 145, 0x0000FF});
    EXPECT_EQ(wholeCopies(r, 1), 1);
    EXPECT_EQ(r.model()->acceptedCaptures(), 2);
    // A ball across row 10 (152) alone, which only every fourth step reads:
    // the next two steps read other rows, the third sees it.
    r.paintBall(Ball{500, 152, 0xF0F0F0});
    EXPECT_EQ(wholeCopies(r, 2), 0);
    EXPECT_EQ(wholeCopies(r, 1), 1);
    EXPECT_EQ(r.model()->acceptedCaptures(), 3);
}

TEST(Learning, AStillTableIsNeverCopiedWholeWhileLearningRuns) {
    constexpr int Steps = 4 * QuietCopyEvery * SamplePhases;
    Rig r;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    ASSERT_TRUE(r.model()->settled());
    EXPECT_EQ(wholeCopies(r, Steps), 0);

    Rig fresh;
    fresh.start();
    fresh.newMoment();
    fresh.tick();
    ASSERT_FALSE(fresh.model()->settled());
    EXPECT_EQ(wholeCopies(fresh, Steps), 0);
    // And a ball that then moves anywhere is seen within one round of the rows
    // read at rest.
    fresh.newMoment();
    EXPECT_EQ(wholeCopies(fresh, RestEvery * SamplePhases), 1);
    EXPECT_EQ(fresh.model()->acceptedCaptures(), 2);
}

// Rows that showed no change over a whole round are read at every RestEvery-th
// step only, until they show one; then at every step again.
TEST(Learning, RowsThatWentRoundUnchangedAreReadAtEveryFewStepsUntilTheyChange) {
    Rig r;
    r.start();
    r.newMoment();
    r.tick();
    ASSERT_EQ(r.model()->acceptedCaptures(), 1);
    const auto rowReads = [&r](int steps) {
        std::vector<int> reads;
        for (int i = 0; i < steps; ++i) {
            const int before = r.desk.captures;
            r.tick();
            reads.push_back(r.desk.captures - before);
        }
        return reads;
    };
    // A whole round read at every step, then every RestEvery-th step only.
    EXPECT_EQ(rowReads(SamplePhases), std::vector<int>(SamplePhases, SampleRows));
    std::vector<int> resting(2 * RestEvery, 0);
    resting[RestEvery - 1] = resting[2 * RestEvery - 1] = SampleRows;
    EXPECT_EQ(rowReads(2 * RestEvery), resting);

    // A change is seen at a read, counted, and the rows are read at every step again.
    r.newMoment();
    int steps = 0;
    while (r.model()->acceptedCaptures() == 1 && steps < RestEvery * SamplePhases) {
        r.tick();
        ++steps;
    }
    ASSERT_EQ(r.model()->acceptedCaptures(), 2);
    EXPECT_EQ(rowReads(SamplePhases), std::vector<int>(SamplePhases, SampleRows));
}

// A ball anywhere on the table crosses a sample row of some step: the rows lie
// closer together than the smallest ball is wide, in every layout and at every
// display scale followed.
TEST(Learning, TheSampleRowsLieCloserTogetherThanABallIsWide) {
    for (int kind = FirstKind; kind <= LastKind; ++kind) {
        for (int percent : {NativeScale, 125, 150, 175, 200}) {
            SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(percent));
            const KindAtScale at = kindFactsAt(kind, percent);
            // Rows at (2j + 1) * height / (2 * n), rounded down: at most one
            // pixel more than height / n apart, and the first and last as near the edges.
            const int rows = SampleRows * SamplePhases;
            const double gap = static_cast<double>(at.facts.height) / rows + 1.0;
            EXPECT_LT(gap, 2.0 * at.facts.ballRadius);
        }
    }
}

// Copies of the whole table over `moments` new moments, one tick each.
std::vector<int> copiesOverMoments(Rig& r, int moments) {
    std::vector<int> copies;
    for (int n = 0; n < moments; ++n) {
        r.newMoment();
        copies.push_back(wholeCopies(r, 1));
    }
    return copies;
}

// A settled model counts the first changed moment and then every
// SettledCopyEvery-th, and copies the whole table for those only; a moment
// that shows what a window kept from view is counted all the same.
TEST(Learning, ASettledModelCountsEveryFewChangedMomentsUnlessTheyShowWhatWasHidden) {
    std::vector<int> everyFew(2 * SettledCopyEvery, 0);
    everyFew[0] = everyFew[SettledCopyEvery] = 1;

    Rig r;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    ASSERT_EQ(r.model()->unseenPixels(), 0);
    const int counted = r.model()->acceptedCaptures();
    EXPECT_EQ(copiesOverMoments(r, 2 * SettledCopyEvery), everyFew);
    EXPECT_EQ(r.model()->acceptedCaptures(), counted + 2);

    // A model that settled with a window over part of the table: while the
    // window stays, what it covers cannot be learned anyway.
    Rig covered;
    covered.desk.addWindow(77, "chat", Box{L + 300, T + 250, L + 600, T + 500});
    std::rotate(covered.desk.windows.begin(), covered.desk.windows.end() - 1, covered.desk.windows.end());
    covered.start();
    ASSERT_GT(covered.learnUntilLearned(), 0);
    ASSERT_GT(covered.model()->unseenPixels(), 0);
    EXPECT_EQ(copiesOverMoments(covered, 2 * SettledCopyEvery), everyFew);
    // Once it has gone, every moment until what it hid is learned.
    covered.desk.windows.erase(covered.desk.windows.begin());
    EXPECT_EQ(copiesOverMoments(covered, SettledCopyEvery), std::vector<int>(SettledCopyEvery, 1));
}

// While learning is paused, rows that show no change do not keep the pause: the
// whole table is looked at again every QuietCopyEvery steps.
TEST(Learning, APausedStepLooksAtTheWholeTableAgainThoughNoRowChanged) {
    Rig r;
    r.start();
    r.newMoment();
    r.tick();
    const Image asCopied = r.desk.screen;
    const Box over{L, T + 60, L + 800, T + 440};
    r.desk.addWindow(77, "chat", over);
    std::rotate(r.desk.windows.begin(), r.desk.windows.end() - 1, r.desk.windows.end());
    for (int y = over.top; y < over.bottom; ++y)
        for (int x = over.left; x < over.right; ++x) r.desk.screen.set(x, y, 0xC0C0C0);
    r.tick();
    EXPECT_NE(r.ui.learningStatusText.find("暂停：球台被其他窗口遮挡"), std::string::npos);

    // The window closes, and the table is exactly as it was last copied.
    r.desk.windows.erase(r.desk.windows.begin());
    r.desk.screen = asCopied;
    EXPECT_EQ(wholeCopies(r, QuietCopyEvery - 1), 0);
    EXPECT_NE(r.ui.learningStatusText.find("暂停"), std::string::npos);
    EXPECT_EQ(wholeCopies(r, 1), 1);
    EXPECT_EQ(r.ui.learningStatusText.find("暂停"), std::string::npos) << r.ui.learningStatusText;
    EXPECT_EQ(r.model()->acceptedCaptures(), 1);  // the same moment again
}

// --- the learned picture takes over --------------------------------------------

TEST(Learning, TheLearnedPictureReplacesTheBuiltInOneAndTheBallIsFound) {
    Rig r;
    r.start();
    r.newMoment();
    r.tick();

    // Against the built-in drawing every pixel of the game's cloth is foreign:
    // no ball is found and the cursor stays.
    r.aimAtBall(300, 250);
    EXPECT_FALSE(r.state().ballFound);
    EXPECT_TRUE(r.desk.cursorMoves.empty());

    const int ticks = r.learnUntilLearned();
    ASSERT_GT(ticks, 0) << "never settled";
    EXPECT_GE(r.model()->acceptedCaptures(), TableLearner::MinCaptures);
    EXPECT_GE(r.shareLikeTheGame(), 0.995);
    EXPECT_EQ(r.ui.learningStatusText,
              "球台图片：已学习（" + std::to_string(r.model()->acceptedCaptures()) + " 次）");

    r.aimAtBall(300, 250);
    EXPECT_TRUE(r.state().ballFound);
    EXPECT_EQ(r.state().aim.targetX, 300);
    EXPECT_EQ(r.state().aim.targetY, 250);
    EXPECT_FALSE(r.desk.cursorMoves.empty());

    // While the aim is active nothing is learned; after it, learning goes on and
    // the picture keeps following the game.
    const int counted = r.model()->acceptedCaptures();
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.model()->acceptedCaptures(), counted);
    resetAim(r.ctx());
    r.tick();
    EXPECT_EQ(r.model()->acceptedCaptures(), counted + 1);
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::Learned);
}

TEST(Learning, ASuppliedPictureIsNeverReplaced) {
    Rig r;
    Image supplied = renderEmptyTable(Kind);
    supplied.set(400, 200, 0x123456);
    r.start(PictureSource::Supplied, &supplied);
    for (int n = 0; n < 20; ++n) {
        r.newMoment();
        r.tick();
    }
    ASSERT_NE(r.model(), nullptr);
    EXPECT_TRUE(r.model()->settled());
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::Supplied);
    EXPECT_EQ(r.pictures().reference[Kind].pixels, supplied.pixels);
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：玩家提供（table3.bmp）");
    // Still saved: without the file, the next start uses what was learned.
    EXPECT_EQ(r.desk.userFiles.count(File), 1u);
}

// --- saved per user --------------------------------------------------------------

TEST(Learning, SavedWhenSettledThenEverySixteenCapturesAndRetriedSilently) {
    Rig r;
    r.start();
    // The first save is refused: nothing said, nothing kept.
    r.desk.userFilesWritable = false;
    const int ticks = r.learnUntilLearned();
    ASSERT_GT(ticks, 0);
    ASSERT_LT(ticks, SaveEvery) << "the save before settling would hide the settling save";
    EXPECT_TRUE(r.desk.userFiles.empty());
    EXPECT_TRUE(r.desk.messages.empty());

    // A same-moment tick counts nothing and so retries nothing.
    r.desk.userFilesWritable = true;
    r.tick();
    EXPECT_EQ(r.desk.userFileWrites, 0);
    // The next counted capture retries.
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.desk.userFileWrites, 1);
    ASSERT_EQ(r.desk.userFiles.count(File), 1u);

    // Counted captures, not moments: a settled model counts only some of them.
    const int saved = r.model()->acceptedCaptures();
    const auto playUntilCounted = [&r](int captures) {
        for (int n = 0; n < 2 * SettledCopyEvery * SaveEvery && r.model()->acceptedCaptures() < captures; ++n) {
            r.newMoment();
            r.tick();
        }
        ASSERT_EQ(r.model()->acceptedCaptures(), captures);
    };
    playUntilCounted(saved + SaveEvery - 1);
    EXPECT_EQ(r.desk.userFileWrites, 1) << "saved before 16 counted captures";
    playUntilCounted(saved + SaveEvery);
    EXPECT_EQ(r.desk.userFileWrites, 2);

    const std::vector<uint8_t>& bytes = r.desk.userFiles[File];
    TableLearner reloaded(Kind);
    std::string error;
    ASSERT_TRUE(TableLearner::deserialize(bytes.data(), bytes.size(), reloaded, error)) << error;
    EXPECT_EQ(reloaded.acceptedCaptures(), r.model()->acceptedCaptures());
}

TEST(Learning, TheNextStartUsesTheSavedPictureAtOnce) {
    std::map<std::string, std::vector<uint8_t>> files;
    Image learned;
    int counted = 0;
    {
        Rig first;
        first.start();
        ASSERT_GT(first.learnUntilLearned(), 0);
        files = first.desk.userFiles;
        learned = first.pictures().reference[Kind];
        counted = first.model()->acceptedCaptures();
    }
    ASSERT_EQ(files.count(File), 1u);

    Rig next;
    next.desk.userFiles = files;
    next.start();
    // Before any tick: the learned picture is in use.
    EXPECT_EQ(next.pictures().source[Kind], PictureSource::Learned);
    EXPECT_EQ(next.pictures().reference[Kind].pixels, learned.pixels);
    EXPECT_EQ(next.pictures().source[SnookerOriginal], PictureSource::BuiltIn);
    EXPECT_EQ(next.pictures().learning[SnookerOriginal].model, nullptr);

    next.tick();
    EXPECT_EQ(next.ui.learningStatusText, "球台图片：已学习（" + std::to_string(counted + 1) + " 次）");
    next.aimAtBall(500, 300);
    EXPECT_TRUE(next.state().ballFound);
    EXPECT_EQ(next.state().aim.targetX, 500);
    EXPECT_EQ(next.state().aim.targetY, 300);

    // A saved picture never overrides one the player supplies.
    Rig supplied;
    supplied.desk.userFiles = files;
    const Image own = renderEmptyTable(Kind);
    supplied.start(PictureSource::Supplied, &own);
    EXPECT_EQ(supplied.pictures().source[Kind], PictureSource::Supplied);
    EXPECT_EQ(supplied.pictures().reference[Kind].pixels, own.pixels);
}

TEST(Learning, ASavedFileThatDoesNotLoadIsKeptAsideToldAndReplaced) {
    std::vector<uint8_t> good;
    {
        Rig first;
        first.start();
        ASSERT_GT(first.learnUntilLearned(), 0);
        good = first.desk.userFiles[File];
    }
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> otherKind = good;
    otherKind[6] = SnookerOriginal;  // a record of another kind under this kind's name
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> faults = {
        {"empty", {}}, {"one byte flipped", flipped}, {"truncated", truncated}, {"another kind", otherKind}};

    for (const auto& [what, bytes] : faults) {
        SCOPED_TRACE(what);
        Rig r;
        r.desk.userFiles[File] = bytes;
        r.start();
        EXPECT_EQ(r.pictures().source[Kind], PictureSource::BuiltIn);
        EXPECT_EQ(r.pictures().reference[Kind].pixels, renderEmptyTable(Kind).pixels);
        EXPECT_EQ(r.model(), nullptr);
        EXPECT_TRUE(r.desk.messages.empty());
        // Kept aside, and the line says so until a new model is saved.
        EXPECT_EQ(r.desk.userFiles[std::string(File) + ".refused"], bytes);
        setKindAndScale(r.state(), Kind, r.state().scalePercent);
        EXPECT_EQ(learningStatusText(r.ctx()), "球台图片：内置，保存的学习结果无法使用，重新学习");

        ASSERT_GT(r.learnUntilLearned(), 0);
        // Told until the new model's save has landed.
        r.deliverFileEvents();
        EXPECT_EQ(r.ui.learningStatusText.find("无法使用"), std::string::npos) << r.ui.learningStatusText;
        const std::vector<uint8_t>& now = r.desk.userFiles[File];
        TableLearner reloaded(Kind);
        std::string error;
        EXPECT_TRUE(TableLearner::deserialize(now.data(), now.size(), reloaded, error)) << error;
    }
}

// --- what hides or changes the table while learning runs -----------------------

// A window above the game: its pixels on the screen are never counted, the
// rest of the table is learned; a hidden window and a window below the game
// change nothing. Over more than half of the table, learning pauses and the
// line says why.
TEST(Learning, WindowsAboveTheGameAreNeverLearned) {
    struct Case {
        const char* what;
        Box rect;  // window-relative
        bool shown, above, pauses;
    };
    const Case cases[] = {
        {"a shown window above, over part of the table", {300, 250, 600, 500}, true, true, false},
        {"a hidden window above", {300, 250, 600, 500}, false, true, false},
        {"a shown window below the game", {300, 250, 600, 500}, true, false, false},
        {"a shown window above, over most of the table", {0, 60, 800, 440}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        const Box screenRect{L + c.rect.left, T + c.rect.top, L + c.rect.right, T + c.rect.bottom};
        const WindowHandle w = r.desk.addWindow(77, "chat", screenRect);
        if (c.above) std::rotate(r.desk.windows.begin(), r.desk.windows.end() - 1, r.desk.windows.end());
        r.desk.windows[c.above ? 0 : 1].shown = c.shown;
        ASSERT_EQ(r.desk.windows[c.above ? 0 : 1].handle, w);
        r.start();
        // The window's own pixels, drawn over the game when it is shown above it.
        auto paintWindow = [&] {
            if (!(c.shown && c.above)) return;
            for (int y = screenRect.top; y < screenRect.bottom; ++y)
                for (int x = screenRect.left; x < screenRect.right; ++x) r.desk.screen.set(x, y, 0xC0C0C0);
        };
        for (int n = 0; n < 20; ++n) {
            r.newMoment();
            paintWindow();
            r.tick();
        }
        if (c.pauses) {
            EXPECT_EQ(r.model(), nullptr);
            EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置，暂停：球台被其他窗口遮挡");
            continue;
        }
        ASSERT_EQ(r.pictures().source[Kind], PictureSource::Learned) << r.ui.learningStatusText;
        const Image& ref = r.pictures().reference[Kind];
        long long windowPixels = 0, learnedOutside = 0, outside = 0;
        for (int y = 90; y < 400; ++y) {
            for (int x = 70; x < 730; ++x) {
                const bool under = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                windowPixels += static_cast<uint32_t>(ref.pixelAt(x, y)) == 0xC0C0C0 ? 1 : 0;
                if (under) continue;
                ++outside;
                learnedOutside += ref.pixelAt(x, y) == r.table.pixelAt(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(windowPixels, 0);
        EXPECT_GT(static_cast<double>(learnedOutside), 0.995 * static_cast<double>(outside));
        EXPECT_EQ(r.ui.learningStatusText.find("暂停"), std::string::npos);
        // Once the window has gone, what it hid is learned too.
        r.desk.windows.erase(r.desk.windows.begin() + (c.above ? 0 : 1));
        for (int n = 0; n < 12; ++n) {
            r.newMoment();
            r.tick();
        }
        EXPECT_GT(r.shareLikeTheGame(), 0.995);
    }
}

// The game window moves, or shows another layout, between the tick's look and
// the copy: nothing is counted, the line says why, and learning goes on after.
TEST(Learning, ACopyThatIsNotTheRecognisedTableInPlaceIsNotCounted) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> change;
        const char* note;
    };
    const Case cases[] = {
        {"moved", [](Rig& r) { r.desk.windows[0].rect = Box{L + 5, T, L + 805, T + 600}; }, "，暂停：游戏窗口正在移动"},
        {"another layout", [](Rig& r) { r.desk.screen.set(L + KindProbe.x, T + KindProbe.y, ColourSnookerOriginal); },
         "，暂停：画面不是该球台"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.start();
        for (int n = 0; n < 3; ++n) {
            r.newMoment();
            r.tick();
        }
        const int before = r.model()->acceptedCaptures();
        r.newMoment();
        r.desk.onCapture = [&] { c.change(r); };
        r.tick();
        r.desk.onCapture = nullptr;
        EXPECT_EQ(r.model()->acceptedCaptures(), before);
        EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 18%，3 次）" + std::string(c.note));
        r.desk.windows[0].rect = Box{L, T, L + 800, T + 600};
        r.newMoment();
        r.tick();
        EXPECT_EQ(r.model()->acceptedCaptures(), before + 1);
        EXPECT_EQ(r.ui.learningStatusText.find("暂停"), std::string::npos);
    }
}

// --- a slow disk: saves handed to the writer -------------------------------------

// The model's captures as its saved file holds them; -1 when there is none or it does not load.
int savedCaptures(Rig& r) {
    const auto it = r.desk.userFiles.find(File);
    if (it == r.desk.userFiles.end()) return -1;
    TableLearner reloaded(Kind);
    std::string error;
    if (!TableLearner::deserialize(it->second.data(), it->second.size(), reloaded, error)) return -1;
    return reloaded.acceptedCaptures();
}

// Plays moments until the model has counted `captures` in all.
void playUntilCounted(Rig& r, int captures) {
    for (int n = 0; n < 4 * SettledCopyEvery * SaveEvery && r.model()->acceptedCaptures() < captures; ++n) {
        r.newMoment();
        r.tick();
    }
    ASSERT_EQ(r.model()->acceptedCaptures(), captures);
}

TEST(LearningSaves, ASaveUnderWayHoldsNoTickAndTheNewestBytesLandAfterIt) {
    Rig r;
    r.desk.slowDisk = true;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    // The settling save is with the writer; the rules went on without it.
    EXPECT_EQ(r.desk.laterWrites, 1);
    EXPECT_EQ(r.desk.heldDiskOperations(), 1u);
    EXPECT_EQ(r.desk.userFiles.count(File), 0u);

    // More than a save's worth counted while it is under way: no other write is
    // piled up behind it, and every tick still learns and aims.
    const int atSettling = r.model()->acceptedCaptures();
    playUntilCounted(r, atSettling + SaveEvery + 3);
    EXPECT_EQ(r.desk.laterWrites, 1) << "a second save asked while the first was under way";
    r.aimAtBall(300, 250);
    EXPECT_TRUE(r.state().ballFound) << "the learned picture serves while its save is under way";
    resetAim(r.ctx());

    // The first lands; at its end the captures counted meanwhile are asked at once.
    r.desk.releaseDisk();
    EXPECT_EQ(savedCaptures(r), atSettling);
    r.deliverFileEvents();
    EXPECT_EQ(r.desk.laterWrites, 2);
    r.desk.releaseDisk();
    EXPECT_EQ(savedCaptures(r), r.model()->acceptedCaptures()) << "the newest bytes are the file's";
    r.deliverFileEvents();
    EXPECT_EQ(r.desk.laterWrites, 2) << "nothing left to save";
    EXPECT_EQ(r.pictures().learning[Kind].unsavedCaptures, 0);
}

TEST(LearningSaves, AWriteThatFailsUnderWayIsRetriedByTheNextCountedCapture) {
    Rig r;
    r.desk.slowDisk = true;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    r.desk.userFilesWritable = false;
    r.desk.releaseDisk();
    r.deliverFileEvents();
    EXPECT_EQ(r.desk.laterWrites, 1) << "a refusing disk is not asked again at once";
    EXPECT_FALSE(r.pictures().learning[Kind].savedSettled);

    r.desk.userFilesWritable = true;
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.desk.laterWrites, 2);
    r.desk.releaseDisk();
    r.deliverFileEvents();
    EXPECT_EQ(savedCaptures(r), r.model()->acceptedCaptures());
    EXPECT_TRUE(r.pictures().learning[Kind].savedSettled);
}

TEST(LearningSaves, ShutdownSavesWhatIsUnsavedAndWaitsForTheWriterBeforeTheEnd) {
    struct Case {
        const char* what;
        bool stuck;
    };
    for (const Case c : {Case{"the disk lands in time", false}, Case{"the disk never lands", true}}) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.desk.slowDisk = true;
        r.start();
        ASSERT_GT(r.learnUntilLearned(), 0);
        // The settling save under way, and captures since that no save holds yet.
        r.desk.releaseDisk();
        const int saved = savedCaptures(r);
        ASSERT_GT(saved, 0);
        r.deliverFileEvents();
        playUntilCounted(r, saved + 3);
        ASSERT_EQ(r.desk.heldDiskOperations(), 0u);
        r.desk.stuckDisk = c.stuck;
        r.desk.calls.clear();

        r.app->exitProgram();
        // The last save is asked, then waited for, then the process ends.
        const std::vector<std::string>& calls = r.desk.calls;
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "finishUserFileWrites");
        EXPECT_EQ(calls.back(), "terminateProcess");
        EXPECT_EQ(r.desk.finishWaits, 1);
        // Landed whole, or not at all: the file holds the old save or the new one.
        EXPECT_EQ(savedCaptures(r), c.stuck ? saved : saved + 3);
    }
}

TEST(LearningSaves, AModelForgottenWhileItsSaveIsUnderWayStaysForgotten) {
    Rig r;
    r.desk.slowDisk = true;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    ASSERT_EQ(r.desk.heldDiskOperations(), 1u);

    forgetLearnedTable(r.ctx());
    // The removal lands after the write it follows: the file does not come back.
    r.desk.releaseDisk();
    EXPECT_EQ(r.desk.userFiles.count(File), 0u);
    r.deliverFileEvents();
    EXPECT_EQ(r.model(), nullptr);
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置");

    // Learning starts afresh and saves as before.
    r.desk.slowDisk = false;
    ASSERT_GT(r.learnUntilLearned(), 0);
    EXPECT_EQ(savedCaptures(r), r.model()->acceptedCaptures());
}

TEST(LearningSaves, AModelTakenBackAfterAScaleChangeIsReadAfterItsSaveAndLearnsOnlyThen) {
    Rig r;
    r.desk.slowDisk = true;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    const int learned = r.model()->acceptedCaptures();
    ASSERT_EQ(r.desk.heldDiskOperations(), 1u) << "the settling save under way";

    // To 125 % and straight back, the save still under way: the model of 100 %
    // is read again, by the writer, after that save.
    usePicturesAtScale(r.ctx(), Kind, 125);
    usePicturesAtScale(r.ctx(), Kind, NativeScale);
    EXPECT_EQ(r.desk.laterReads, 2);
    EXPECT_EQ(r.model(), nullptr);
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::BuiltIn);
    // Until it is back nothing is learned, so nothing can be saved over it.
    for (int n = 0; n < 3; ++n) {
        r.newMoment();
        r.tick();
    }
    EXPECT_EQ(r.model(), nullptr);
    EXPECT_EQ(r.desk.laterWrites, 1);

    r.desk.releaseDisk();
    r.deliverFileEvents();
    ASSERT_NE(r.model(), nullptr);
    EXPECT_EQ(r.model()->acceptedCaptures(), learned) << "the bytes of the save before the read";
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::Learned);
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.model()->acceptedCaptures(), learned + 1) << "learning goes on from what was read";
}

// --- forgetting ----------------------------------------------------------------------

TEST(Learning, ForgetRevertsToTheBuiltInPictureRemovesTheFileAndStartsAgain) {
    Rig r;
    r.start();
    ASSERT_GT(r.learnUntilLearned(), 0);
    ASSERT_EQ(r.desk.userFiles.count(File), 1u);

    forgetLearnedTable(r.ctx());
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::BuiltIn);
    EXPECT_EQ(r.pictures().reference[Kind].pixels, renderEmptyTable(Kind).pixels);
    EXPECT_EQ(r.model(), nullptr);
    EXPECT_EQ(r.desk.userFiles.count(File), 0u);
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置");
    r.aimAtBall(300, 250);
    EXPECT_FALSE(r.state().ballFound);

    resetAim(r.ctx());
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 6%，1 次）");
}

TEST(Learning, ForgetLeavesASuppliedPictureAndOtherKindsAlone) {
    Rig r;
    Image supplied = renderEmptyTable(Kind);
    supplied.set(10, 300, 0x654321);
    r.start(PictureSource::Supplied, &supplied);
    for (int n = 0; n < 10; ++n) {
        r.newMoment();
        r.tick();
    }
    r.desk.userFiles["learned-table1.bin"] = {1, 2, 3};

    forgetLearnedTable(r.ctx());
    EXPECT_EQ(r.pictures().reference[Kind].pixels, supplied.pixels);
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::Supplied);
    EXPECT_EQ(r.model(), nullptr);
    EXPECT_EQ(r.desk.userFiles.count(File), 0u);
    EXPECT_EQ(r.desk.userFiles.count("learned-table1.bin"), 1u);

    // With no kind there is nothing to forget.
    setKindAndScale(r.state(), KindNone, r.state().scalePercent);
    forgetLearnedTable(r.ctx());
    EXPECT_EQ(r.desk.userFiles.count("learned-table1.bin"), 1u);
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：未识别");
}

TEST(Learning, AClothThatNeverSettlesKeepsTheBuiltInPicture) {
    // A fifth of the cloth cycles through three colours (an animation, say): no
    // colour there ever holds a majority, so the learned picture is never used.
    Rig r;
    r.start();
    const uint32_t cycle[3] = {0x3060C0, 0xC06030, 0x30C060};
    for (int n = 0; n < 3 * TableLearner::MinCaptures; ++n) {
        r.newMoment();
        for (int y = 150; y < 300; ++y)
            for (int x = 200; x < 500; ++x) r.desk.screen.set(L + x, T + y, cycle[n % 3]);
        r.tick();
    }
    ASSERT_NE(r.model(), nullptr);
    EXPECT_EQ(r.model()->acceptedCaptures(), 3 * TableLearner::MinCaptures);
    EXPECT_FALSE(r.model()->settled());
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::BuiltIn);
    EXPECT_EQ(r.pictures().reference[Kind].pixels, renderEmptyTable(Kind).pixels);
    // Saved all the same, every 16 counted captures: the progress survives a restart.
    EXPECT_EQ(r.desk.userFileWrites, 1);

    // Half the way for the moments, most of the other half for the cloth.
    int percent = -1;
    ASSERT_EQ(std::sscanf(r.ui.learningStatusText.c_str(), "球台图片：内置（学习中 %d%%", &percent), 1)
        << r.ui.learningStatusText;
    EXPECT_GT(percent, 50);
    EXPECT_LT(percent, 99);
}

// --- the settings panel's line ---------------------------------------------------------

TEST(Learning, StatusLineFollowsTheCurrentKindOnEveryTick) {
    Rig r;
    r.start();
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：未识别");

    r.newMoment();
    r.tick();
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 6%，1 次）");

    // Another kind chosen by hand while the layout is not recognised: its own line.
    r.table.set(KindProbe.x, KindProbe.y, 0x010203);
    r.ui.combo = 0;
    r.newMoment();
    r.tick();
    EXPECT_EQ(r.state().currentKind, SnookerOriginal);
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置");

    // Progress: half for the distinct moments the learner needs at least, half
    // for the settled share of the cloth; never 100% before the learned picture
    // is in use.
    r.table.set(KindProbe.x, KindProbe.y, ColourPoolOriginal);
    r.ui.combo = -1;
    for (int n = 0; n < TableLearner::MinCaptures - 2; ++n) {
        r.newMoment();
        r.tick();
    }
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 43%，7 次）");
    r.desk.windows.clear();
    r.tick();  // the game gone: the kind stays, and so does its line, with why learning pauses
    EXPECT_EQ(r.ui.learningStatusText, "球台图片：内置（学习中 43%，7 次），暂停：看不到球台");
}

// --- the rebuild handed to the writer -----------------------------------------

bool samePicture(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Hands on the ends of the work the writer was given, as the message loop would.
void deliverWork(Rig& r) {
    for (uint64_t ticket : r.desk.runWork()) r.app->onWorkDone(ticket);
}

TEST(LearningRebuilds, TheWriterWorksOutTheSamePictureTheStepWouldAndItTakesOverOnlyWhenBack) {
    Rig atOnce, later;
    later.desk.workLater = true;
    atOnce.start();
    later.start();
    int settledAt = -1;
    for (int n = 1; n <= 40 && settledAt < 0; ++n) {
        atOnce.newMoment();
        later.newMoment();
        atOnce.tick();
        later.tick();
        // The tick only counted: the rebuild is the writer's, the picture in use unchanged.
        if (atOnce.pictures().source[Kind] == PictureSource::Learned) {
            settledAt = n;
            EXPECT_EQ(later.pictures().source[Kind], PictureSource::BuiltIn);
            EXPECT_TRUE(samePicture(later.pictures().reference[Kind], renderEmptyTable(Kind)));
        }
        deliverWork(later);
        EXPECT_EQ(later.pictures().source[Kind], atOnce.pictures().source[Kind]) << "tick " << n;
        EXPECT_TRUE(samePicture(later.pictures().reference[Kind], atOnce.pictures().reference[Kind])) << "tick " << n;
        EXPECT_EQ(later.ui.learningStatusText, atOnce.ui.learningStatusText) << "tick " << n;
        EXPECT_EQ(later.desk.userFileWrites, atOnce.desk.userFileWrites) << "tick " << n;
    }
    ASSERT_GT(settledAt, 0);
    EXPECT_EQ(atOnce.desk.laterWork, later.desk.laterWork);
    EXPECT_GE(later.desk.laterWork, settledAt);
}

TEST(LearningRebuilds, ARebuildOfCountsThatChangedSinceIsDroppedAndTheNewestAsked) {
    Rig atOnce, later;
    later.desk.workLater = true;
    atOnce.start();
    later.start();
    ASSERT_GT(atOnce.learnUntilLearned(), 0);
    // The same moments for the rig whose writer lags two counted captures behind.
    const uint64_t seed = atOnce.seed;
    later.seed = 1;
    while (later.seed != seed) {
        later.newMoment();
        later.tick();
        deliverWork(later);
    }
    ASSERT_EQ(later.pictures().source[Kind], PictureSource::Learned);
    ASSERT_TRUE(samePicture(later.pictures().reference[Kind], atOnce.pictures().reference[Kind]));
    const int asked = later.desk.laterWork;

    // Two counted captures, the first one's rebuild still under way at the second.
    for (int n = 0; n < 2; ++n) {
        atOnce.pictures().learning[Kind].changedSteps = 0;
        later.pictures().learning[Kind].changedSteps = 0;
        atOnce.newMoment();
        later.newMoment();
        atOnce.tick();
        later.tick();
    }
    EXPECT_EQ(later.desk.laterWork, asked + 1) << "one rebuild at a time";
    const Image before = later.pictures().reference[Kind];
    deliverWork(later);
    // Of the first capture's counts: dropped, and the newest counts' asked.
    EXPECT_TRUE(samePicture(later.pictures().reference[Kind], before));
    EXPECT_EQ(later.desk.laterWork, asked + 2);
    deliverWork(later);
    EXPECT_EQ(later.desk.laterWork, asked + 2);
    EXPECT_EQ(later.model()->acceptedCaptures(), atOnce.model()->acceptedCaptures());
    EXPECT_TRUE(samePicture(later.pictures().reference[Kind], atOnce.model()->learnedPicture(before)));
}

TEST(LearningRebuilds, AModelForgottenWhileItsRebuildIsUnderWayStaysForgotten) {
    Rig r;
    r.desk.workLater = true;
    r.start();
    while (r.model() == nullptr || r.model()->acceptedCaptures() < TableLearner::MinCaptures) {
        r.newMoment();
        r.tick();
        deliverWork(r);
    }
    r.newMoment();
    r.tick();
    ASSERT_NE(r.pictures().learning[Kind].rebuildTicket, 0u);
    ASSERT_NE(r.model(), nullptr);
    forgetLearnedTable(r.ctx());
    deliverWork(r);
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::BuiltIn);
    EXPECT_TRUE(samePicture(r.pictures().reference[Kind], renderEmptyTable(Kind)));
    EXPECT_EQ(r.model(), nullptr);
}

TEST(LearningRebuilds, ASavedModelIsWorkedOutByTheWriterAndLearnsOnlyOnceItIsBack) {
    std::map<std::string, std::vector<uint8_t>> files;
    Image learned;
    int counted = 0;
    {
        Rig first;
        first.start();
        ASSERT_GT(first.learnUntilLearned(), 0);
        first.deliverFileEvents();
        files = first.desk.userFiles;
        learned = first.pictures().reference[Kind];
        counted = first.model()->acceptedCaptures();
    }
    Rig next;
    next.desk.workLater = true;
    next.desk.userFiles = files;
    next.start();
    // Read, not yet worked out: the built-in picture, and no learning meanwhile.
    ASSERT_NE(next.model(), nullptr);
    EXPECT_EQ(next.pictures().source[Kind], PictureSource::BuiltIn);
    EXPECT_EQ(next.desk.laterWork, 1);
    next.newMoment();
    next.tick();
    EXPECT_EQ(next.model()->acceptedCaptures(), counted);
    const int writes = next.desk.userFileWrites;

    deliverWork(next);
    EXPECT_EQ(next.pictures().source[Kind], PictureSource::Learned);
    EXPECT_TRUE(samePicture(next.pictures().reference[Kind], learned));
    // Settled as it was saved: no save of it again, and learning goes on.
    EXPECT_EQ(next.desk.userFileWrites, writes);
    EXPECT_TRUE(next.pictures().learning[Kind].savedSettled);
    next.newMoment();
    next.tick();
    EXPECT_EQ(next.model()->acceptedCaptures(), counted + 1);
}

TEST(LearningRebuilds, ARebuildBackWhileALocateRunsWaitsForTheNextStep) {
    Rig r;
    r.desk.workLater = true;
    r.start();
    while (r.pictures().source[Kind] != PictureSource::Learned) {
        r.newMoment();
        r.tick();
        if (r.pictures().learning[Kind].rebuildTicket != 0 && r.model()->acceptedCaptures() >= TableLearner::MinCaptures)
            break;
        deliverWork(r);
    }
    ASSERT_NE(r.pictures().learning[Kind].rebuildTicket, 0u);
    // The rebuild lands during the locate's yield: the picture it compares
    // with stays in place until it returns.
    const Image before = r.pictures().reference[Kind];
    bool unchangedUnderTheLocate = true;
    r.desk.onYield = [&] {
        deliverWork(r);
        unchangedUnderTheLocate = unchangedUnderTheLocate && samePicture(r.pictures().reference[Kind], before);
    };
    r.aimAtBall(500, 300);
    r.desk.onYield = nullptr;
    ASSERT_GT(r.desk.yields, 0);
    EXPECT_TRUE(unchangedUnderTheLocate);
    EXPECT_TRUE(r.pictures().learning[Kind].rebuildLanded);
    EXPECT_TRUE(samePicture(r.pictures().reference[Kind], before));
    // Taken at the next learning step.
    resetAim(r.ctx());
    r.desk.cursor = Point{990, 690};
    r.tick();
    EXPECT_FALSE(r.pictures().learning[Kind].rebuildLanded);
    EXPECT_EQ(r.pictures().source[Kind], PictureSource::Learned);
}

}  // namespace
}  // namespace velmora
