// The guide marks' colours and the overlay's transparent key colour, 0x00BBGGRR.
#pragma once
#include <cstdint>

namespace velmora {

constexpr uint32_t ColourRed = 0x0000FF;
constexpr uint32_t ColourYellow = 0x00FFFF;
constexpr uint32_t ColourCyan = 0xFFFF00;
constexpr uint32_t ColourMagenta = 0xFF00FF;
// The whole-table guides.
constexpr uint32_t ColourCuePath = 0x00FF00;     // green: cue ball to the ghost-ball point
constexpr uint32_t ColourTangent = 0xFFFFFF;     // white: the stun cue ball's tangent line
constexpr uint32_t ColourRolling = 0xFF8000;     // azure: the rolling cue ball's line
constexpr uint32_t ColourBlocked = 0x0080FF;     // orange: a pocket whose pot cannot be made
constexpr uint32_t ColourTwoCushion = 0xFF0080;  // violet: bank paths off two cushions
// The shots found on the whole table.
constexpr uint32_t ColourKickBest = 0x00FFC0;  // chartreuse: the best kick, its cushion points ringed
constexpr uint32_t ColourKick = 0xC0C0FF;      // pink: the second kick
constexpr uint32_t ColourCombo = 0xFFC080;     // sky blue: a combination
constexpr uint32_t ColourBestShot = 0x40C0FF;  // amber: the table's easiest pots, 1 to 3 rings
constexpr uint32_t ColourScratch = 0x8000FF;   // rose: a pocket the cue ball may run into
// Every colour above: the overlay makes each one's pen at start.
constexpr uint32_t EveryMarkColour[] = {ColourRed,      ColourYellow,  ColourCyan,     ColourMagenta, ColourCuePath,
                                        ColourTangent,  ColourRolling, ColourBlocked,  ColourTwoCushion,
                                        ColourKickBest, ColourKick,    ColourCombo,    ColourBestShot, ColourScratch};
// The overlay's background: every pixel of this colour is see-through.
constexpr uint32_t OverlayKeyColour = 0xFFFFC0;

}  // namespace velmora
