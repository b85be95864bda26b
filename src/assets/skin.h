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

#include "platform/image.h"

namespace velmora {

struct SkinRect {
    int x, y, width, height;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

constexpr int SkinWidth = 400;
constexpr int SkinHeight = 250;

// Painted buttons under the hotspots Label2, Label3 and LabelSettings.
constexpr SkinRect SkinMinimiseButton{308, 4, 29, 13};
constexpr SkinRect SkinCloseButton{368, 4, 29, 13};
constexpr SkinRect SkinSettingsButton{4, 224, 68, 15};
// Right of the gear glyph inside the settings button: where "设置" goes, centred.
constexpr SkinRect SkinSettingsText{21, 224, 50, 15};

// Top-left: the small emblem, then "Velmora" (left-aligned, vertically centred).
constexpr SkinRect SkinLogo{7, 3, 16, 16};
constexpr SkinRect SkinTitleText{28, 2, 140, 19};

// The status line (Label1 at 108, 60) lies in this flat dark field.
constexpr SkinRect SkinStatusField{98, 48, 292, 36};

// The large emblem left of the status field.
constexpr SkinRect SkinEmblem{20, 34, 64, 64};

// The two hint boxes, and inside each (right of its badge) the rectangle for
// one line of hint text, left-aligned and vertically centred.
constexpr SkinRect SkinHintBoxes[2] = {{12, 128, 376, 36}, {12, 172, 376, 36}};
constexpr SkinRect SkinHintTexts[2] = {{46, 130, 336, 32}, {46, 174, 336, 32}};

// Text colours that read well on the panel (0x00BBGGRR).
constexpr uint32_t SkinTitleTextColour = rgb(236, 240, 246);
constexpr uint32_t SkinStatusTextColour = rgb(200, 240, 216);  // a soft green
constexpr uint32_t SkinHintTextColour = rgb(200, 210, 220);
constexpr uint32_t SkinButtonTextColour = rgb(230, 234, 240);

// The 400 x 250 background of the main panel.
Image renderSkin();

}  // namespace velmora
