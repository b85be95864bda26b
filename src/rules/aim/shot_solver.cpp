// The shot solver: ghost-ball points for the six pockets, the choice of pocket,
// the cursor placement and the half-second aim-tracking tick that follows the
// cursor, switches pockets and ends the aim.
#include "rules/aim/shot_solver.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "geometry/ghost_ball.h"
#include "model/kinds.h"
#include "model/numeric.h"
#include "rules/aim/ball_locator.h"
#include "rules/aim/overlay.h"
#include "rules/aim/table_guides.h"
#include "rules/tracking/game_window.h"

namespace velmora {

namespace {

constexpr int SlotCount = 7;

bool validSlot(int slot) { return slot >= 0 && slot < SlotCount; }

float distanceF(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

void drawPocketLine(Context& ctx, int slot, uint32_t colour) {
    const TableGeometry& g = ctx.state.geometry;
    const AimState& aim = ctx.state.aim;
    ctx.platform.overlayLine(g.pocketX[slot], g.pocketY[slot], aim.aimPointX[slot], aim.aimPointY[slot], colour);
}

}  // namespace

void computeAimPoint(Context& ctx, int slot) {
    if (!validSlot(slot)) return;
    const TableGeometry& g = ctx.state.geometry;
    AimState& aim = ctx.state.aim;
    const GhostBallPoint p = ghostBallPoint({static_cast<double>(aim.targetX), static_cast<double>(aim.targetY),
                                             static_cast<double>(g.pocketX[slot]), static_cast<double>(g.pocketY[slot]),
                                             static_cast<double>(ctx.state.markRadius)});
    if (!p.valid) return;  // no direction: the slot keeps its previous point
    aim.aimPointX[slot] = p.x;
    aim.aimPointY[slot] = p.y;
}

void placeCursorOnAim(Context& ctx) {
    // The point is worked out from the window's rectangle at the last tracking
    // tick: once that window has closed, it is a point on whatever lies there now.
    if (!gameWindowPresent(ctx)) return;
    placeCursorOnPresentGame(ctx);
}

namespace {

// Where placeCursorOnAim puts the cursor, for a valid pocketIndex.
Point aimScreenPoint(const Context& ctx) {
    const AimState& aim = ctx.state.aim;
    const GameWindow& gw = ctx.state.gameWindow;
    // The sums are 16-bit screen coordinates: saturate rather than wrap.
    return Point{saturate16(static_cast<double>(gw.left) + aim.aimPointX[aim.pocketIndex] + aim.aimNudgeX),
                 saturate16(static_cast<double>(gw.top) + aim.aimPointY[aim.pocketIndex] + aim.aimNudgeY)};
}

// Everything the aim tick's follow step reads, the cursor included: the
// shared state it uses and the settings. Two equal lists, with the overlay
// unchanged between them, make two ticks that do exactly the same.
std::vector<int64_t> followInputs(const Context& ctx, Point cursor) {
    const SharedState& s = ctx.state;
    const AimState& a = s.aim;
    const TableGeometry& g = s.geometry;
    const GameWindow& gw = s.gameWindow;
    const MainWindowView& ui = ctx.ui;
    uint32_t radiusBits = 0;
    std::memcpy(&radiusBits, &s.markRadius, sizeof radiusBits);
    const auto flag = [](bool b) -> int64_t { return b ? 1 : 0; };
    std::vector<int64_t> v{cursor.x,
                           cursor.y,
                           gw.processId,
                           gw.left,
                           gw.top,
                           gw.width,
                           gw.height,
                           s.currentKind,
                           s.scalePercent,
                           flag(s.locating),
                           radiusBits,
                           a.targetX,
                           a.targetY,
                           a.prevTargetX,
                           a.prevTargetY,
                           flag(a.aimActive),
                           a.pocketIndex,
                           a.savedAimX,
                           a.savedAimY,
                           flag(a.bankShotMode),
                           a.aimNudgeX,
                           a.aimNudgeY,
                           g.originX,
                           g.originY,
                           flag(ui.showGuides()),
                           flag(ui.moveCursor()),
                           ui.triggerMode(),
                           flag(s.balls.scanned),
                           s.balls.count,
                           s.balls.cue};
    for (int k = 0; k < SlotCount; ++k) {
        v.insert(v.end(), {a.aimPointX[k], a.aimPointY[k], g.pocketX[k], g.pocketY[k]});
    }
    for (int o = 0; o < TableOptionCount; ++o) v.push_back(flag(ui.tableOption(static_cast<TableOption>(o))));
    for (int b = 0; b < s.balls.count && b < TableBalls::Max; ++b)
        v.insert(v.end(), {s.balls.x[b], s.balls.y[b], s.balls.cueShare[b]});
    return v;
}

}  // namespace

void placeCursorOnPresentGame(Context& ctx) {
    if (!validSlot(ctx.state.aim.pocketIndex)) return;
    const Point p = aimScreenPoint(ctx);
    Refusals& r = ctx.state.refusals;
    r.cursorMoveRefused = !ctx.platform.setCursorPos(p.x, p.y);
    if (r.cursorMoveRefused) {
        ++r.cursorMovesRefused;
    } else {
        // Our own move, not the player's: the hook sees none of it.
        r.cursorAtTick = p;
        r.cursorAtTickKnown = true;
    }
}

void saveAimPoint(Context& ctx) {
    AimState& aim = ctx.state.aim;
    if (!validSlot(aim.pocketIndex)) return;
    aim.savedAimX = aim.aimPointX[aim.pocketIndex];
    aim.savedAimY = aim.aimPointY[aim.pocketIndex];
}

void aimAtCursor(Context& ctx) { aimAtCursor(ctx, GamePresence::Unchecked); }

bool aimAtCursor(Context& ctx, GamePresence presence, const Point* cursor) {
    SharedState& state = ctx.state;
    // A trigger that arrives while a locate yields is dropped: the locate owns
    // the capture and markRadius until it returns.
    if (state.locating) return false;
    // Never aim at a window that the last tracking tick did not find, or that
    // has closed since. One look at the window list per aim: it costs more
    // than the rest of the aim together.
    if (state.gameWindow.processId == 0) return false;
    if (presence == GamePresence::Unchecked && !gameWindowPresent(ctx)) return false;
    if (!isTableKind(state.currentKind)) return false;

    const uint32_t game = state.gameWindow.processId;
    const Point centre = locateBall(ctx, cursor != nullptr ? *cursor : ctx.platform.cursorPos());
    // The game may have closed while the locate let other messages run.
    const bool stillThere =
        state.gameWindow.processId == game && (!state.locateYieldedToMessages || gameWindowPresent(ctx));
    if (!state.ballFound) return stillThere;
    if (!stillThere) return false;

    Platform& platform = ctx.platform;
    const bool guides = ctx.ui.showGuides();
    const float R = state.markRadius;
    TableGeometry& g = state.geometry;
    AimState& aim = state.aim;

    const int tx = centre.x - state.gameWindow.left;
    const int ty = centre.y - state.gameWindow.top;

    aim.prevTargetX = aim.targetX;
    aim.prevTargetY = aim.targetY;
    aim.targetX = tx;
    aim.targetY = ty;
    aim.aimActive = true;
    // The whole table, only while a whole-table choice wants it.
    if (tableScanWanted(ctx))
        scanTable(ctx, tx, ty);
    else
        state.balls.scanned = false;

    double bestDistance = 10000.0;
    int16_t bestSlot = 0;
    for (int k = 1; k <= 6; ++k) {
        const double dk = distance(tx, ty, g.pocketX[k], g.pocketY[k]);
        computeAimPoint(ctx, k);
        if (dk < bestDistance) {  // strict: on a tie the lower-numbered pocket stays
            bestDistance = dk;
            bestSlot = static_cast<int16_t>(k);
        }
    }
    computeAimPoint(ctx, 0);

    if (ctx.ui.tableOption(TableOption::SmartPocket)) bestSlot = smartPocket(ctx, bestSlot);
    aim.pocketIndex = bestSlot;
    // The cursor first: drawing the marks costs more than the rest of the aim
    // after the locate, and the player waits for the cursor, not the marks.
    if (ctx.ui.moveCursor()) placeCursorOnPresentGame(ctx);
    saveAimPoint(ctx);

    platform.clearOverlay();
    if (!guides) return true;
    platform.overlayCircle(static_cast<float>(tx), static_cast<float>(ty), R, ColourRed);
    for (int k = 1; k <= 6; ++k)
        platform.overlayCircle(aim.aimPointX[k], aim.aimPointY[k], R, pocketMarkColour(ctx, k));
    platform.overlayCircle(aim.aimPointX[0], aim.aimPointY[0], R, ColourYellow);
    drawPocketLine(ctx, aim.pocketIndex, ColourCyan);
    drawCueGuides(ctx);
    platform.showOverlay();
    return true;
}

void resetAim(Context& ctx) {
    AimState& aim = ctx.state.aim;
    TableGeometry& g = ctx.state.geometry;
    aim.bankShotMode = false;
    // The last aim point becomes the previous-aim slot of the next shot.
    g.pocketX[0] = aim.savedAimX;
    g.pocketY[0] = aim.savedAimY;
    ctx.platform.clearOverlay();
    aim.aimActive = false;
}

void aimTrackingTick(Context& ctx) {
    SharedState& state = ctx.state;
    Platform& platform = ctx.platform;
    TableGeometry& g = state.geometry;
    AimState& aim = state.aim;
    const float R = state.markRadius;

    // Also when the game has closed since the last tracking tick, which is up
    // to two seconds behind: nothing is followed, drawn or placed for it. The
    // look at the window list costs two trips to the window server (under
    // Wine), so it is made only by a tick that is about to draw, aim or place:
    // with the cursor off the table the tick only empties the overlay.
    FollowMemo& memo = state.followMemo;
    if (ctx.ui.showGuides() && aim.bankShotMode) {
        memo.valid = false;
        if (!gameWindowPresent(ctx)) return;
        if (ctx.ui.tableOption(TableOption::TwoCushion))
            drawBankPaths(ctx, aim.targetX, aim.targetY, aim.prevTargetX, aim.prevTargetY);
        else
            drawBankLines(ctx, aim.targetX, aim.targetY, aim.prevTargetX, aim.prevTargetY);
        return;
    }

    const Point cursor = platform.cursorPos();
    // The cursor resting where the last follow step left it, nothing else
    // changed since, and that step changed nothing: this tick would clear and
    // draw the same marks again (a repaint of the whole overlay) and put the
    // cursor where it is.
    if (memo.valid && platform.overlayChanges() == memo.overlayChanges && followInputs(ctx, cursor) == memo.inputs)
        return;
    memo.valid = false;

    const int cx = cursor.x - state.gameWindow.left;
    const int cy = cursor.y - state.gameWindow.top;

    // Strictly inside the pockets' frame widened by one radius, compared in float.
    const auto fx = static_cast<float>(cx);
    const auto fy = static_cast<float>(cy);
    const bool onTable = static_cast<float>(g.pocketX[1]) - R < fx && fx < static_cast<float>(g.pocketX[3]) + R &&
                         static_cast<float>(g.pocketY[2]) - R < fy && fy < static_cast<float>(g.pocketY[5]) + R;
    if (!onTable) {
        platform.clearOverlay();
        return;
    }
    if (!gameWindowPresent(ctx)) return;
    platform.clearOverlay();

    if (!aim.aimActive && ctx.ui.triggerMode() == TriggerAutomatic) {
        aimAtCursor(ctx, GamePresence::Checked, &cursor);
        return;
    }

    const float cxf = static_cast<float>(cx);
    const float cyf = static_cast<float>(cy);
    const float D = distanceF(cxf, cyf, static_cast<float>(aim.targetX), static_cast<float>(aim.targetY));
    const bool follows = 3.0f * R > D;
    const std::vector<int64_t> before = follows ? followInputs(ctx, cursor) : std::vector<int64_t>();
    if (follows) {
        // The cursor is on or near the target: follow it.
        if (validSlot(aim.pocketIndex)) computeAimPoint(ctx, aim.pocketIndex);

        // Nearest aim point to the cursor. The running best is kept rounded, so a
        // later slot wins only when it beats the earlier distance rounded.
        double best = 1000.0;
        int16_t chosen = 0;
        for (int s = 0; s < SlotCount; ++s) {
            const double e = distance(cx, cy, aim.aimPointX[s], aim.aimPointY[s]);
            if (e < best) {
                best = std::nearbyint(e);
                chosen = static_cast<int16_t>(s);
            }
        }

        const bool guides = ctx.ui.showGuides();
        if (guides && validSlot(aim.pocketIndex)) drawPocketLine(ctx, aim.pocketIndex, ColourRed);
        aim.pocketIndex = chosen;
        if (guides) drawPocketLine(ctx, aim.pocketIndex, ColourCyan);
        if (aim.pocketIndex == 0 && guides) platform.overlayCircle(g.pocketX[0], g.pocketY[0], R, ColourYellow);
        if (ctx.ui.moveCursor()) placeCursorOnPresentGame(ctx);
        saveAimPoint(ctx);
        if (guides) {
            for (int k = 1; k <= 6; ++k) {
                const uint32_t colour = pocketMarkColour(ctx, k);
                platform.overlayCircle(g.pocketX[k], g.pocketY[k], R, colour);
                platform.overlayCircle(aim.aimPointX[k], aim.aimPointY[k], R, colour);
            }
            platform.overlayCircle(aim.aimPointX[0], aim.aimPointY[0], R, ColourYellow);
            drawCueGuides(ctx);
        }
        aim.aimActive = true;
    } else {
        // The cursor has left the ball: the aim ends, and with it the fine-tune
        // offset and the shift of the pocket grid.
        resetAim(ctx);
        aim.aimNudgeX = 0;
        aim.aimNudgeY = 0;
        g.originX = 0;
        g.originY = 0;
    }

    if (!validSlot(aim.pocketIndex)) return;
    const float e = distanceF(cxf, cyf, aim.aimPointX[aim.pocketIndex], aim.aimPointY[aim.pocketIndex]);
    if (e < R) {
        if (ctx.ui.moveCursor()) placeCursorOnPresentGame(ctx);
        saveAimPoint(ctx);
    }
    // A follow step that changed nothing, and left the cursor where it was, is
    // remembered: the next tick that finds everything so does the same.
    if (follows && (!ctx.ui.moveCursor() || aimScreenPoint(ctx) == cursor)) {
        std::vector<int64_t> after = followInputs(ctx, cursor);
        if (after == before) {
            memo.inputs = std::move(after);
            memo.overlayChanges = platform.overlayChanges();
            memo.valid = true;
        }
    }
}

}  // namespace velmora
