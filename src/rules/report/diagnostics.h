// The diagnostics report a player can send: what the program saw and knew at
// the moment the player asked, written as one folder of the per-user reports
// folder (%LOCALAPPDATA%\Velmora\reports\ on Windows). It holds the copy of the
// game window as the locator reads it (our marks taken off), the picture of the
// empty table in use, and a text of the program's and the system's facts, the
// settings and the last few aims. Nothing else of the player's screen or
// machine goes in.
#pragma once
#include <string>
#include <vector>

#include "rules/context.h"

namespace velmora {

// Names of the report's files.
inline constexpr const char* ReportTextFile = "report.txt";
inline constexpr const char* ReportWindowFile = "game-window.bmp";
inline constexpr const char* ReportTableFile = "empty-table.bmp";

// The report's text (UTF-8, CRLF lines) for the state as it stands.
std::string diagnosticsText(const Context& ctx, const SystemFacts& facts);
// The report's files: the text and, while a game window and a layout are
// known, the two pictures.
std::vector<ReportFile> diagnosticsFiles(Context& ctx);
// Writes the report and tells the player where it went, or why it did not.
void saveDiagnostics(Context& ctx);

}  // namespace velmora
