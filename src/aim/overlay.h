// Guide-mark colours and the bank-shot lines.
#pragma once
#include <cstdint>

#include "app/context.h"

namespace velmora {

constexpr uint32_t ColourRed = 0x0000FF;
constexpr uint32_t ColourYellow = 0x00FFFF;
constexpr uint32_t ColourCyan = 0xFFFF00;
constexpr uint32_t ColourMagenta = 0xFF00FF;
constexpr uint32_t OverlayKeyColour = 0xFFFFC0;

void drawBankLines(Context& ctx, int tx, int ty, int qx, int qy);

}  // namespace velmora
