// What one aim sees: the snapshot it takes of the state, the copy of the game
// window, the ball under a screen point (found by comparing that copy with the
// picture of the empty table) and, while a whole-table choice is on, every
// ball on the cloth and which one is the cue ball. The pot judgments, the
// smarter pocket choice and the marks that show them are the aim's plan's
// (aim_plan.h).
#pragma once
#include "model/kinds.h"
#include "platform/box.h"
#include "rules/context.h"
#include "vision/locator.h"

namespace velmora {

// What one aim takes of the shared state, once, before it locates: the game
// window, the layout, the layout's facts at the display scale and its empty
// table. The locate, the whole-table scan and the plan take these from here
// alone: a tracking tick that runs while the locate yields to messages, and
// moves the window or changes the layout or the scale, shifts no frame and
// swaps no fact under them.
struct AimSnapshot {
    uint32_t processId = 0;  // the game's process
    int kind = KindNone;
    Point window;            // the game window's top-left on the screen
    Box captureArea;         // the part of the window a copy may read, window-relative
    KindFacts facts;         // sizes, pockets, radius, band and cloth inset at the scale
    int16_t outwardCeiling = 0;  // the locate's last edge-scan distance at the scale
    float radiusCeiling = 0.0f;  // its largest working radius at the scale
    // The ball radius of the pocket table start-up made, at the scale: where
    // the locate's scans start.
    float kindRadius = 0.0f;
    // The picture of the layout's empty table (Pic(k)) the locate and the scan
    // compare with; an empty picture for no layout.
    const Image* reference = nullptr;
};
AimSnapshot aimSnapshotOf(const SharedState& state, const Pictures& pictures);

// The window-relative box a locate from window-relative `start` captures: what
// the locate can read, clipped to the capture area of the window.
Box captureBoxFor(const AimSnapshot& aim, Point start);
Box captureBoxFor(const SharedState& state, Point start);
// Copies that box of the game window from the screen into the capture picture
// (or, while Pictures::wholeTableCapture is set, the table picture's whole
// rectangle, clipped alike); false when the copy was refused
// (Platform::captureScreen).
bool captureGameWindow(Context& ctx, const AimSnapshot& aim, Point start);
bool captureGameWindow(Context& ctx, Point start);
// Whether the capture and the reference agree at a screen position, in the
// frame of the last capture.
bool matchesReference(Context& ctx, int px, int py);
// Whether a measured radius passes the automatic trigger's size check for a
// kind at a display scale (percent; the game's own size by default).
bool radiusInBand(int kind, float r, int percent = 100);
// Screen point in, screen point out; ballFound tells whether it is a ball
// centre. Without a snapshot, one is taken of the state as it stands. A
// refused capture sets deferred.refused and changes nothing else.
struct Located {
    Point centre;
    // Whether the locate let waiting messages run while it yielded: a tracking
    // tick among them may have rewritten the game window, and the game may have
    // closed meanwhile.
    bool yieldedToMessages = false;
};
Located locateBall(Context& ctx, const AimSnapshot& aim, Point screen);
Point locateBall(Context& ctx, Point screen);

// The whole table, after the locate found the ball at window-relative (tx, ty):
// finds every ball on the table and tells the cue ball apart. Uses the
// locate's capture when it holds the whole game window, and takes one of its
// own otherwise. The layout, its cloth and its cue ball's colour are the
// snapshot's. Switched by the settings panel's whole-table check boxes: with
// every one of them off it is not called, and the aim takes no extra capture.
// A refused capture sets deferred.refused.
void scanTable(Context& ctx, const AimSnapshot& aim, int tx, int ty);
void scanTable(Context& ctx, int tx, int ty);

}  // namespace velmora
