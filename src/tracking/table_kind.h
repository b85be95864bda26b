// Recognises the table layout from probe colours, writes the pocket table and
// lays the capture box and the overlay over the game window.
#pragma once
#include <cstdint>

#include "app/context.h"

namespace velmora {

// Pocket correction of columns y3 and y6.
constexpr int16_t PocketCorrection = 32;

struct ProbePoint { int x, y; };
constexpr ProbePoint KindProbe{400, 30};
constexpr ProbePoint PoolEnlargedProbe{36, 150};
constexpr ProbePoint TitleBarProbe{10, 15};

constexpr uint32_t ColourSnookerOriginal = 0x1A394E;
constexpr uint32_t ColourSnookerEnlarged = 0x4F598D;
constexpr uint32_t ColourPoolOriginal = 0x415C94;
constexpr uint32_t ColourPoolEnlarged = 0x161310;
constexpr uint32_t ColourPoolEnlargedConfirm = 0x265A9A;
constexpr uint32_t ColourTitleBar = 0x7C5B0F;

// Pocket centres of slots 1..6 per kind (index 0 unused), before the origin is added.
extern const int16_t PocketTableX[5][7];
extern const int16_t PocketTableY[5][7];

// Size of the empty-table picture of a kind (0 x 0 for KindNone).
int referenceWidth(TableKind kind);
int referenceHeight(TableKind kind);

void classifyTable(Context& ctx);
void layoutOverlay(Context& ctx);

}  // namespace velmora
