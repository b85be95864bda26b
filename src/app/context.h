// What every rule works with: the shared state, the desktop and the main
// window's live controls, plus the pictures of the aiming engine.
#pragma once
#include <array>

#include "app/state.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "ui/main_window_view.h"

namespace velmora {

struct Pictures {
    Image capture;                 // PicT: the live copy of the game window
    std::array<Image, 5> reference;  // Pic(1)..Pic(4): the empty tables; [0] unused
};

struct Context {
    SharedState& state;
    Platform& platform;
    MainWindowView& ui;
    Pictures& pictures;
};

}  // namespace velmora
