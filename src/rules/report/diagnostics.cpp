// The diagnostics report: its text, its files, and the save the settings
// panel's button asks for.
#include "rules/report/diagnostics.h"

#include <cstdio>
#include <string>

#include "assets/bmp.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "platform/overlay_copies.h"
#include "rules/aim/learning.h"
#include "rules/input/refusals.h"

namespace velmora {

namespace {

// The settings store may hold anything another tool put there: shown as
// printable ASCII and escapes, and only its start.
std::string printable(const std::string& text) {
    constexpr size_t Longest = 64;
    std::string out;
    for (size_t i = 0; i < text.size() && i < Longest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > Longest) out += "...";
    return out;
}

const char* sourceName(PictureSource source) {
    switch (source) {
        case PictureSource::BuiltIn: return "built in";
        case PictureSource::Supplied: return "supplied by the player";
        case PictureSource::Learned: return "learned";
    }
    return "?";
}

const char* awarenessName(DpiAwareness awareness) {
    switch (awareness) {
        case DpiAwareness::Unaware: return "unaware";
        case DpiAwareness::SystemAware: return "system aware";
        case DpiAwareness::PerMonitorAware: return "per-monitor aware";
        case DpiAwareness::Unknown: break;
    }
    return "unknown";
}

const char* yesNo(bool on) { return on ? "yes" : "no"; }

std::string rightsText(const ProcessRights& rights) {
    if (!rights.known) return rights.denied ? "not let read" : "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "integrity 0x%X, elevated %s", static_cast<unsigned>(rights.integrity),
                  yesNo(rights.elevated));
    return text;
}

const char* colourModeName(AdvancedColour mode) {
    switch (mode) {
        case AdvancedColour::On: return "on";
        case AdvancedColour::Off: return "off";
        case AdvancedColour::Unknown: break;
    }
    return "unknown";
}

// The notice's lines as one, for the report's line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = '|';
    return text.empty() ? "(empty)" : text;
}

class Lines {
public:
    void add(const std::string& line) { text_ += line + "\r\n"; }
    template <typename... Args>
    void addf(const char* format, Args... args) {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        add(line);
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// The keys the program reads from the settings store.
constexpr const char* StoredKeys[] = {"mzfs", "wtfs", "Check", "CueLine", "CueAfter", "PotMarks", "TwoCushion",
                                      "SmartPocket", "Kicks", "Combos", "BestShots", "ScratchWarn", "KicksAlways",
                                      "dpiTip"};

}  // namespace

std::string diagnosticsText(const Context& ctx, const SystemFacts& facts) {
    const SharedState& state = ctx.state;
    const GameWindow& gw = state.gameWindow;
    const TableKind kind = state.currentKind;
    Lines out;
    out.add("\xEF\xBB\xBF" "Velmora diagnostics");
    out.add("program version: " + (facts.programVersion.empty() ? std::string("unknown") : facts.programVersion));
    out.add("windows version: " + (facts.windowsVersion.empty() ? std::string("unknown") : facts.windowsVersion));
    out.add("status line: " + ctx.ui.status());
    out.add("");

    out.add("[game window]");
    if (gw.processId == 0) {
        out.add("not found");
    } else {
        out.addf("process %u, at %d,%d, %d x %d", static_cast<unsigned>(gw.processId), gw.left, gw.top, gw.width,
                 gw.height);
    }
    out.addf("layout: %d, recognised from its pixels: %s", static_cast<int>(kind), yesNo(state.kindRecognised));
    out.addf("display scale: %d %%", usableScale(state.scalePercent));
    if (state.scaleWindow != 0) {
        const WindowDpi dpi = ctx.platform.windowDpi(state.scaleWindow);
        out.addf("dpi: window %u, monitor %u, awareness %s", dpi.windowDpi, dpi.monitorDpi,
                 awarenessName(dpi.awareness));
    }
    out.add("");

    out.add("[empty table]");
    if (isTableKind(kind)) {
        const TableLearning& learning = ctx.pictures.learning[kind];
        out.addf("picture in use: %s, at %d %%", sourceName(ctx.pictures.source[kind]),
                 usableScale(ctx.pictures.scale[kind]));
        out.add("settings panel says: " + learningStatusText(ctx));
        if (learning.model != nullptr)
            out.addf("learning: %d captures counted, %d unsaved", learning.model->acceptedCaptures(),
                     learning.unsavedCaptures);
    } else {
        out.add("no layout known");
    }
    out.add("");

    out.add("[what the system allows]");
    const Refusals& r = state.refusals;
    out.addf("mouse hook held: %s, found removed and installed again %d times", yesNo(state.mouseHookHeld),
             r.hookReinstalls);
    std::string keys = "hotkeys held (F2..F9):";
    for (int id = 1; id <= 8; ++id) keys += r.hotkeyHeld[id] ? " yes" : " no";
    out.add(keys);
    out.addf("cursor moves refused: %u, the last one refused: %s", static_cast<unsigned>(r.cursorMovesRefused),
             yesNo(r.cursorMoveRefused));
    out.add(std::string("game runs above us: ") +
            (r.gameRights == GameRights::Above ? "yes" : r.gameRights == GameRights::NotAbove ? "no" : "unknown"));
    out.add("rights, game: " + rightsText(r.gameProcessRights) + "; ours: " + rightsText(r.ownRights));
    out.add(std::string("advanced colour (HDR) on the game's monitor: ") + colourModeName(r.gameAdvancedColour));
    out.add("notice line: " + oneLine(refusalNotice(state)));
    out.add(std::string("our overlay in screen copies: ") + describeCopies(ctx.platform.overlayInCopies()));
    out.add("");

    out.add("[settings on the panel]");
    const MainWindowView& ui = ctx.ui;
    out.addf("trigger mode %d, fine-tune mode %d, guides %s, aim %s, table chosen by hand %d", ui.triggerMode(),
             ui.nudgeMode(), yesNo(ui.showGuides()), yesNo(ui.moveCursor()), ui.comboSelection());
    std::string options = "whole-table choices:";
    for (int i = 0; i < TableOptionCount; ++i)
        options += ui.tableOption(static_cast<TableOption>(i)) ? " 1" : " 0";
    out.add(options);
    out.add("[settings stored]");
    for (const char* key : StoredKeys) {
        const StoredSetting value = ctx.platform.readSetting(key);
        const std::string shown = value.kind == StoredSetting::Kind::Absent      ? "(absent)"
                                  : value.kind == StoredSetting::Kind::WrongType ? "(not text)"
                                                                                 : "\"" + printable(value.text) + "\"";
        out.add(std::string(key) + " = " + shown);
    }
    out.add("");

    out.add("[last aims, oldest first]");
    out.add("pointed at (screen) | found | centre (window) | radius | pocket | cursor (screen) | microseconds");
    for (int i = 0; i < state.aimLog.count; ++i) {
        const AimRecord& r = state.aimLog.at(i);
        char centre[32] = "-", cursor[32] = "-";
        if (r.found) std::snprintf(centre, sizeof centre, "%d,%d", r.centreX, r.centreY);
        if (r.cursorPlaced) std::snprintf(cursor, sizeof cursor, "%d,%d", r.cursorX, r.cursorY);
        out.addf("%d,%d | %s | %s | %.2f | %d | %s | %u", r.pointedX, r.pointedY, yesNo(r.found), centre,
                 static_cast<double>(r.radius), r.pocket, cursor, r.micros);
    }
    if (state.aimLog.count == 0) out.add("(none yet)");
    return out.take();
}

std::vector<ReportFile> diagnosticsFiles(Context& ctx) {
    std::vector<ReportFile> files;
    files.push_back({ReportTextFile, {}});
    const GameWindow& gw = ctx.state.gameWindow;
    const TableKind kind = ctx.state.currentKind;
    if (gw.processId != 0 && gw.width > 0 && gw.height > 0) {
        // As the locator sees it, beneath our marks; where they could not be
        // seen beneath without a wait (the copy refused), with them.
        Image window;
        ctx.platform.captureScreen(gw.left, gw.top, gw.width, gw.height, window);
        files.push_back({ReportWindowFile, encodeBmp24(window)});
    }
    if (isTableKind(kind) && !ctx.pictures.reference[kind].pixels.empty())
        files.push_back({ReportTableFile, encodeBmp24(ctx.pictures.reference[kind])});
    const std::string text = diagnosticsText(ctx, ctx.platform.systemFacts());
    files.front().bytes.assign(text.begin(), text.end());
    return files;
}

void saveDiagnostics(Context& ctx) {
    std::string where;
    const bool saved = ctx.platform.writeReport(diagnosticsFiles(ctx), where);
    const std::string told = saved ? text::ReportSaved + where : text::ReportNotSaved + where;
    ctx.platform.messageBox(told, text::ReportTitle, saved ? MessageIcon::Information : MessageIcon::Exclamation,
                            MessageButtons::Ok);
}

}  // namespace velmora
