// A recognised snooker table on the fake desktop, with a ball that the
// locator can find, for the tests of the hotkeys and the mouse triggers.
#pragma once
#include <cstdint>

#include "fake/fake_desktop.h"
#include "rules/tracking/game_window.h"
#include "rules/tracking/table_kind.h"
#include "model/texts.h"

namespace velmora::testing {

constexpr uint32_t GamePid = 4242;
constexpr int L = 100, T = 50;  // game window's outer top-left corner
constexpr uint32_t Cloth = 0x2E7D32;
constexpr uint32_t BallColour = 0xF0F0F0;

// Pocket 2 (top-middle, 400 50) and an aim point of it, window-relative.
constexpr int AimSlot = 2;
constexpr int AimX = 289, AimY = 217;

struct Scene {
    FakeDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};

    Scene() {
        state.geometry.ballRadius[SnookerOriginal] = 10.2f;
        desk.addWindow(GamePid, text::GameTitle, Box{L, T, L + 800, T + 600});
        desk.paint(Image(800, 600, Cloth), L, T);
        desk.screen.set(L + KindProbe.x, T + KindProbe.y, ColourSnookerOriginal);
        pictures.reference[SnookerOriginal] = Image(800, 462, Cloth);
        pictures.reference[SnookerOriginal].set(KindProbe.x, KindProbe.y, ColourSnookerOriginal);
        trackingTick(ctx);  // kind, pockets, capture box
        desk.overlayLog.clear();
        desk.cursorMoves.clear();
        desk.cursor = Point{L + 600, T + 300};  // bare cloth
    }

    // A ball of radius 10 centred at window (x, y), with the cursor on it.
    void ballUnderCursor(int x, int y) {
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx)
                if (dx * dx + dy * dy <= 100) desk.screen.set(L + x + dx, T + y + dy, BallColour);
        desk.cursor = Point{L + x, T + y};
    }

    // An aim in progress on pocket 2, as the solver leaves it.
    void activeAim() {
        state.aim.aimActive = true;
        state.aim.pocketIndex = AimSlot;
        state.aim.aimPointX[AimSlot] = AimX;
        state.aim.aimPointY[AimSlot] = AimY;
        state.aim.savedAimX = AimX;
        state.aim.savedAimY = AimY;
        state.markRadius = 10.2f;
    }

    Point aimOnScreen() const {
        return Point{L + AimX + state.aim.aimNudgeX, T + AimY + state.aim.aimNudgeY};
    }
};

}  // namespace velmora::testing
