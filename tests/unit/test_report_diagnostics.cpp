// The diagnostics report: what it holds after real aims, what a refused write
// tells the player, and how it shows what the settings store holds.
#include <gtest/gtest.h>

#include <string>

#include "assets/bmp.h"
#include "model/texts.h"
#include "rules/report/diagnostics.h"
#include "test_aim_fixture.h"

namespace velmora::testing {
namespace {

// Checks the diagnostics report against a desktop held in memory by `AimFixture`, whose `desk`
// collects the saved reports and the messages shown to the player. Each test first puts the
// fixture's state, settings store or desk into a known condition, then builds the report from it.
// `saveDiagnostics` runs the whole path, writing and telling the player, while `diagnosticsFiles`
// and `diagnosticsText` give the content directly. Most text checks include the closing "\r\n", so
// a value with something extra behind it fails.
std::string textOf(const ReportFile& f) { return std::string(f.bytes.begin(), f.bytes.end()); }

// The result points into `files`, so it lasts only as long as that vector stays unchanged. It is
// null when no name matches, which is why callers assert before they read through it.
const ReportFile* fileNamed(const std::vector<ReportFile>& files, const char* name) {
    for (const ReportFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

TEST(Diagnostics, ReportHoldsTheWindowAsSeenTheTableInUseAndTheLastAims) {
    AimFixture f;
    f.desk.createOverlay();  // and finds out that copies leave it out
    f.snookerPockets();
    // The first aim's log line ends in 250, one step of this clock, so one more reading inside the
    // timed stretch would change the expected text.
    f.desk.microsPerReading = 250;  // each clock reading 250 µs after the last
    f.ui.statusText = text::StatusSnookerOriginal;
    f.aimAt(200, 200);
    // Copied before the second aim, because the first log line must show where the cursor stood
    // after the first one.
    const Point aimed = f.desk.cursor;
    f.pointAt(600, 300);  // bare cloth: no ball
    aimAtCursor(f.ctx);

    saveDiagnostics(f.ctx);
    ASSERT_EQ(f.desk.reports.size(), 1u);
    const auto& files = f.desk.reports.begin()->second;
    ASSERT_EQ(files.size(), 3u);

    // The window's copy is what the screen shows there, the ball included.
    const ReportFile* window = fileNamed(files, ReportWindowFile);
    ASSERT_NE(window, nullptr);
    Image seen;
    std::string error;
    ASSERT_TRUE(decodeBmp24(window->bytes.data(), window->bytes.size(), seen, error)) << error;
    ASSERT_EQ(seen.width, 800);
    ASSERT_EQ(seen.height, 462);
    // The window lies at 120,80 on the screen, so its pixel 200,200 is compared with screen pixel
    // 320,280. The points are the ball, the first and last pixel of the 800 x 462 window, and bare
    // cloth.
    for (auto [x, y] : {std::pair{200, 200}, std::pair{0, 0}, std::pair{799, 461}, std::pair{600, 300}})
        EXPECT_EQ(seen.pixelAt(x, y), f.desk.screen.pixelAt(x + f.left(), y + f.top())) << x << "," << y;
    EXPECT_EQ(seen.pixelAt(200, 200), BallColour);

    const ReportFile* table = fileNamed(files, ReportTableFile);
    ASSERT_NE(table, nullptr);
    Image empty;
    ASSERT_TRUE(decodeBmp24(table->bytes.data(), table->bytes.size(), empty, error)) << error;
    EXPECT_EQ(empty.pixels, f.pictures.reference[SnookerOriginal].pixels);

    const ReportFile* report = fileNamed(files, ReportTextFile);
    ASSERT_NE(report, nullptr);
    const std::string t = textOf(*report);
    for (const std::string& want :
         {std::string("program version: 0.0.0-test\r\n"), std::string("windows version: 10.0.19045\r\n"),
          std::string("status line: ") + text::StatusSnookerOriginal + "\r\n",
          std::string("process 4242, at 120,80, 800 x 462\r\n"), std::string("picture in use: built in, at 100 %\r\n"),
          std::string("mouse hook held: no, found removed and installed again 0 times\r\n"),
          std::string("hotkeys held (F2..F9): no no no no no no no no\r\n"),
          std::string("game runs above us: unknown\r\n"),
          std::string("our overlay in screen copies: left out of screen copies\r\n")})
        EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;

    // The aims, oldest first: the one that found the ball, then the one on cloth.
    const auto aims = t.find("[last aims, oldest first]");
    ASSERT_NE(aims, std::string::npos);
    // Read after both aims, so the match below needs the aim on bare cloth to leave the first
    // aim's pocket in place.
    const int pocket = f.state.aim.pocketIndex;
    char found[160];
    std::snprintf(found, sizeof found, "320,280 | yes | 200,200 | 10.20 | %d | %d,%d | 250\r\n", pocket, aimed.x,
                  aimed.y);
    const auto first = t.find(found, aims);
    // 720,380 is the cloth point 600,300 moved by the window's 120,80. Both searches start at the
    // section's heading, so a match earlier in the text can't count. The checks against npos
    // matter for the order check too: npos is the largest value, so a missing second line would
    // still compare as later.
    const auto second = t.find("720,380 | no | - |", aims);
    EXPECT_NE(first, std::string::npos) << found << "\n" << t;
    EXPECT_NE(second, std::string::npos) << t;
    EXPECT_LT(first, second);

    // The player is told where it went.
    ASSERT_EQ(f.desk.messages.size(), 1u);
    EXPECT_EQ(f.desk.messages[0].text, std::string(text::ReportSaved) + f.desk.reports.begin()->first);
    EXPECT_EQ(f.desk.messages[0].icon, MessageIcon::Information);
}

// What the system refused is in the report as the refusals found it.
TEST(Diagnostics, TheReportTellsWhatTheSystemRefused) {
    AimFixture f;
    Refusals& r = f.state.refusals;
    // Ids 1 to 8 stand for F2 to F9, so ids 1 and 6 give the two "no" entries, first and sixth, in
    // the expected line.
    for (int id = 1; id <= 8; ++id) r.hotkeyHeld[id] = id != 1 && id != 6;  // F2 and F7 held by another program
    r.hookReinstalls = 2;
    r.cursorMovesRefused = 3;
    r.cursorMoveRefused = true;
    r.gameRights = GameRights::Above;
    // The third value is printed as elevated and the fourth as integrity. The game and our own
    // process differ in just these two, so swapped sides would show.
    r.gameProcessRights = ProcessRights{true, false, true, 0x3000};
    r.ownRights = ProcessRights{true, false, false, 0x2000};
    r.gameAdvancedColour = AdvancedColour::On;
    const std::string t = diagnosticsText(f.ctx, f.desk.facts);
    for (const char* want : {"found removed and installed again 2 times\r\n",
                             "hotkeys held (F2..F9): no yes yes yes yes no yes yes\r\n",
                             "cursor moves refused: 3, the last one refused: yes\r\n",
                             "game runs above us: yes\r\n",
                             "rights, game: integrity 0x3000, elevated yes; ours: integrity 0x2000, elevated no\r\n",
                             "advanced colour (HDR) on the game's monitor: on\r\n"})
        EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
    // The notice line as the player sees it, on one line.
    const auto notice = t.find("notice line: ");
    ASSERT_NE(notice, std::string::npos);
    // Cuts at the first "\r\n" after the label. A line break left inside the notice would end the
    // line early and lose what follows, so both keys and the separator must come before it.
    const std::string line = t.substr(notice, t.find("\r\n", notice) - notice);
    EXPECT_NE(line.find("F2"), std::string::npos) << line;
    EXPECT_NE(line.find("F7"), std::string::npos) << line;
    EXPECT_NE(line.find("|"), std::string::npos) << line;
}

TEST(Diagnostics, ARefusedWriteIsToldAndLeavesNoReport) {
    AimFixture f;
    f.desk.reportsWritable = false;
    saveDiagnostics(f.ctx);
    EXPECT_TRUE(f.desk.reports.empty());
    ASSERT_EQ(f.desk.messages.size(), 1u);
    // The system's own reason follows the fixed text, and the count of one above rules out a
    // success message beside it.
    EXPECT_EQ(f.desk.messages[0].text, std::string(text::ReportNotSaved) + f.desk.reportRefusal);
    EXPECT_EQ(f.desk.messages[0].icon, MessageIcon::Exclamation);
}

TEST(Diagnostics, WithoutAGameWindowOnlyTheTextIsWritten) {
    AimFixture f;
    f.state.gameWindow = GameWindow{};
    // With no window there is nothing to copy, and with no kind there is no table picture, so both
    // must be cleared for the text to be the only file.
    setKindAndScale(f.state, KindNone, f.state.scalePercent);
    const auto files = diagnosticsFiles(f.ctx);
    ASSERT_EQ(files.size(), 1u);
    const std::string t = textOf(files[0]);
    EXPECT_NE(t.find("[game window]\r\nnot found\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("no layout known"), std::string::npos) << t;
    EXPECT_NE(t.find("(none yet)"), std::string::npos) << t;
}

// The store may hold anything another tool put there: shown escaped and cut.
TEST(Diagnostics, StoredValuesAreShownAsPrintableTextAndCut) {
    AimFixture f;
    f.desk.setStoredText("mzfs", "2");
    // Each byte outside printable ASCII is escaped by itself, so the three bytes E4 B8 AD become
    // three escapes. The backslash becomes \x5C, which keeps a stored backslash distinct from the
    // start of an escape.
    f.desk.setStoredText("Check", "1\r\n\xE4\xB8\xAD\\");
    // Of the 100 characters, 64 are shown and "..." marks the cut.
    f.desk.setStoredText("wtfs", std::string(100, 'a'));
    // Put into the store directly, since the entry must be of the wrong type. It has to read
    // differently from SmartPocket, which is not set here and shows as absent.
    f.desk.store["CueLine"] = StoredSetting{StoredSetting::Kind::WrongType, ""};
    const std::string t = diagnosticsText(f.ctx, f.desk.facts);
    EXPECT_NE(t.find("mzfs = \"2\"\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Check = \"1\\x0D\\x0A\\xE4\\xB8\\xAD\\x5C\"\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("wtfs = \"" + std::string(64, 'a') + "...\"\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("CueLine = (not text)\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("SmartPocket = (absent)\r\n"), std::string::npos) << t;
}

TEST(Diagnostics, TheAimLogKeepsTheLastAimsOldestFirst) {
    AimLog log;
    // Three records more than fit: 0, 1 and 2 are pushed out, so `at(0)` holds 3 and the last
    // place holds Size + 2.
    for (int i = 0; i < AimLog::Size + 3; ++i) {
        AimRecord r;
        r.pointedX = i;
        log.add(r);
    }
    ASSERT_EQ(log.count, AimLog::Size);
    for (int i = 0; i < AimLog::Size; ++i) EXPECT_EQ(log.at(i).pointedX, i + 3);
}

}  // namespace
}  // namespace velmora::testing
