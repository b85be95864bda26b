// The main panel's background picture and the places the Windows layer draws
// on it.
//
// The picture carries the painted buttons under the three hotspots, the emblem,
// a calm dark field behind the status line and two rounded boxes for the player
// hints; the texts themselves ("Velmora", the status line, the hints, "设置")
// are drawn over it with GDI in the rectangles below, so they stay real text in
// the player's font.
#pragma once
#include <cstdint>

#include "platform/box.h"
#include "platform/image.h"

namespace velmora {

constexpr int SkinWidth = 400;
constexpr int SkinHeight = 250;

// Painted buttons under the hotspots Label2, Label3 and LabelSettings.
constexpr Box SkinMinimiseButton = Box::at(308, 4, 29, 13);
constexpr Box SkinCloseButton = Box::at(368, 4, 29, 13);
constexpr Box SkinSettingsButton = Box::at(4, 224, 68, 15);
// Right of the gear glyph inside the settings button: where "设置" goes, centred.
constexpr Box SkinSettingsText = Box::at(21, 224, 50, 15);

// Top-left: the small emblem, then "Velmora" (left-aligned, vertically centred).
constexpr Box SkinLogo = Box::at(7, 3, 16, 16);
constexpr Box SkinTitleText = Box::at(28, 2, 140, 19);

// The status line (Label1 at 108, 60) lies in this flat dark field.
constexpr Box SkinStatusField = Box::at(98, 48, 292, 36);

// The large emblem left of the status field.
constexpr Box SkinEmblem = Box::at(20, 34, 64, 64);

// The two hint boxes, and inside each (right of its badge) the rectangle for
// one line of hint text, left-aligned and vertically centred.
constexpr Box SkinHintBoxes[2] = {Box::at(12, 128, 376, 36), Box::at(12, 172, 376, 36)};
constexpr Box SkinHintTexts[2] = {Box::at(46, 130, 336, 32), Box::at(46, 174, 336, 32)};

// Text colours that read well on the panel (0x00BBGGRR).
constexpr uint32_t SkinTitleTextColour = rgb(236, 240, 246);
constexpr uint32_t SkinStatusTextColour = rgb(200, 240, 216);  // a soft green
constexpr uint32_t SkinHintTextColour = rgb(200, 210, 220);
constexpr uint32_t SkinButtonTextColour = rgb(230, 234, 240);

// The 400 x 250 background of the main panel.
Image renderSkin();

}  // namespace velmora
