// The aim's handlers: the aim action, the aim-tracking tick and the cursor
// placement. The judgments are the plans' (aim_plan.h); what is here takes
// the snapshot, writes the aim state and hands the marks and the cursor to
// the desktop.
#include "rules/aim/shot_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/ghost_ball.h"
#include "model/kinds.h"
#include "rules/aim/aim_plan.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/overlay.h"
#include "rules/tracking/game_window.h"

namespace velmora {

namespace {

constexpr int SlotCount = 7;

bool validSlot(int slot) { return slot >= 0 && slot < SlotCount; }

// Microseconds from one reading of the clock to a later one.
uint32_t microsBetween(uint64_t started, uint64_t now) {
    return now > started ? static_cast<uint32_t>(std::min<uint64_t>(now - started, UINT32_MAX)) : 0;
}

// Where placeCursorOnAim puts the cursor, for a valid pocketIndex: the aim
// point, or where a kick or a combination found on the table wants the cue.
Point aimScreenPoint(const SharedState& state) {
    const AimState& aim = state.aim;
    const int slot = aim.pocketIndex;
    const bool held = aim.aimActive && (aim.shot == AimShot::Kick || aim.shot == AimShot::Combination);
    return screenPointOf(state.gameWindow.left, state.gameWindow.top, held ? aim.shotX : aim.aimPointX[slot],
                         held ? aim.shotY : aim.aimPointY[slot], aim.aimNudgeX, aim.aimNudgeY);
}

// Puts the cursor on a screen point, and keeps what the refusals need: a
// refused move, or where our own move left the cursor (the hook sees none of it).
void putCursor(Platform& platform, Refusals& r, Point p) {
    r.cursorMoveRefused = !platform.setCursorPos(p.x, p.y);
    if (r.cursorMoveRefused) {
        ++r.cursorMovesRefused;
    } else {
        r.cursorAtTick = p;
        r.cursorAtTickKnown = true;
    }
}

void putCursor(Context& ctx, Point p) { putCursor(ctx.platform, ctx.state.refusals, p); }

void takeAimPoints(AimState& aim, const std::array<int16_t, 7>& x, const std::array<int16_t, 7>& y) {
    std::copy(x.begin(), x.end(), aim.aimPointX);
    std::copy(y.begin(), y.end(), aim.aimPointY);
}

// What an aim's plan leaves in the aim state: every aim point, the pocket and
// the shot chosen, where a shot found on the table is held, and the chosen
// pocket's point as the saved one (saveAimPoint).
void takePlan(AimState& aim, const AimPlan& plan) {
    takeAimPoints(aim, plan.aimPointX, plan.aimPointY);
    aim.pocketIndex = plan.slot;
    aim.shot = plan.shot;
    aim.shotX = plan.holdX;
    aim.shotY = plan.holdY;
    if (validSlot(plan.slot)) {
        aim.savedAimX = aim.aimPointX[plan.slot];
        aim.savedAimY = aim.aimPointY[plan.slot];
    }
}

}  // namespace

ShotInput shotInputOf(const SharedState& s, int clothInset, const AimSettings& settings) {
    const AimState& aim = s.aim;
    const TableGeometry& g = s.geometry;
    ShotInput in;
    in.targetX = aim.targetX;
    in.targetY = aim.targetY;
    std::copy(g.pocketX, g.pocketX + SlotCount, in.pocketX.begin());
    std::copy(g.pocketY, g.pocketY + SlotCount, in.pocketY.begin());
    std::copy(aim.aimPointX, aim.aimPointX + SlotCount, in.aimPointX.begin());
    std::copy(aim.aimPointY, aim.aimPointY + SlotCount, in.aimPointY.begin());
    in.slot = aim.pocketIndex;
    in.radius = s.markRadius;
    in.clothInset = static_cast<int16_t>(clothInset);
    in.balls = s.balls;
    in.windowLeft = s.gameWindow.left;
    in.windowTop = s.gameWindow.top;
    in.nudgeX = aim.aimNudgeX;
    in.nudgeY = aim.aimNudgeY;
    in.settings = settings;
    return in;
}

ShotInput shotInputOf(const Context& ctx, const AimSettings& settings) {
    return shotInputOf(ctx.state, ctx.state.kindAtScale.facts.clothInset, settings);
}

TickInput tickInputOf(const Context& ctx, const AimSettings& settings, Point cursor) {
    const SharedState& s = ctx.state;
    TickInput in;
    in.shot = shotInputOf(ctx, settings);
    in.cursorX = cursor.x;
    in.cursorY = cursor.y;
    in.processId = s.gameWindow.processId;
    in.windowWidth = s.gameWindow.width;
    in.windowHeight = s.gameWindow.height;
    in.kind = s.currentKind;
    in.scalePercent = s.scalePercent;
    in.locating = s.locating;
    in.aimActive = s.aim.aimActive;
    in.bankShotMode = s.aim.bankShotMode;
    in.prevTargetX = s.aim.prevTargetX;
    in.prevTargetY = s.aim.prevTargetY;
    in.savedAimX = s.aim.savedAimX;
    in.savedAimY = s.aim.savedAimY;
    in.originX = s.geometry.originX;
    in.originY = s.geometry.originY;
    in.heldShot = s.aim.shot;
    in.holdX = s.aim.shotX;
    in.holdY = s.aim.shotY;
    return in;
}

void computeAimPoint(Context& ctx, int slot) {
    if (!validSlot(slot)) return;
    // No direction: the slot keeps its previous point.
    AimState& aim = ctx.state.aim;
    aimPointOf(shotInputOf(ctx, AimSettings{}), slot, aim.aimPointX[slot], aim.aimPointY[slot]);
}

PotCheck potCheck(const Context& ctx, int slot) { return potCheckOf(shotInputOf(ctx, AimSettings{}), slot); }

void placeCursorOnAim(Context& ctx) {
    // The point is worked out from the window's rectangle at the last tracking
    // tick: once that window has closed, it is a point on whatever lies there now.
    if (!gameWindowPresent(ctx)) return;
    placeCursorOnPresentGame(ctx);
}

void placeCursorOnPresentGame(Context& ctx) {
    if (!validSlot(ctx.state.aim.pocketIndex)) return;
    putCursor(ctx, aimScreenPoint(ctx.state));
}

void saveAimPoint(Context& ctx) {
    AimState& aim = ctx.state.aim;
    if (!validSlot(aim.pocketIndex)) return;
    aim.savedAimX = aim.aimPointX[aim.pocketIndex];
    aim.savedAimY = aim.aimPointY[aim.pocketIndex];
}

void aimAtCursor(Context& ctx) { aimAtCursor(ctx, readAimSettings(ctx.ui), GamePresence::Unchecked); }

bool aimAtCursor(Context& ctx, const AimSettings& settings, GamePresence presence, const Point* cursor,
                 DeferredReads::Aim trigger) {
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

    // The aim: a snapshot of the window and the layout's facts at the scale,
    // the locate, the whole-table scan, the plan; then the cursor and the marks.
    Platform& platform = ctx.platform;
    const uint64_t started = platform.nowMicroseconds();
    const Point pointed = cursor != nullptr ? *cursor : platform.cursorPos();
    // This aim supersedes one that waits for our marks to go off; a copy it
    // finds refused leaves everything as it was, and it waits in its place.
    DeferredReads& deferred = state.deferred;
    deferred.aim = DeferredReads::Aim::None;
    deferred.refused = false;
    const auto deferAim = [&] {
        deferred.refused = false;
        deferred.aim = trigger;
        deferred.at = pointed;
        return true;
    };
    const bool ballFoundBefore = state.ballFound;
    const float radiusBefore = state.markRadius;
    // The snapshot just before the capture it frames. With a whole-table
    // choice on, the locate copies the whole table and the scan reads that
    // copy: one trip to the screen, not two.
    const AimSnapshot snapshot = aimSnapshotOf(state, ctx.pictures);
    ctx.pictures.wholeTableCapture = settings.anyTableOption();
    const Located located = locateBall(ctx, snapshot, pointed);
    ctx.pictures.wholeTableCapture = false;
    if (deferred.refused) return deferAim();
    AimRecord record;
    record.pointedX = pointed.x;
    record.pointedY = pointed.y;
    record.radius = state.markRadius;
    // The game may have closed while the locate let other messages run.
    const bool stillThere = state.gameWindow.processId == snapshot.processId &&
                            (!located.yieldedToMessages || gameWindowPresent(ctx));
    if (!state.ballFound || !stillThere) {
        record.micros = microsBetween(started, platform.nowMicroseconds());
        state.aimLog.add(record);
        return !state.ballFound && stillThere;
    }

    AimState& aim = state.aim;
    const AimState aimBefore = aim;
    const int tx = located.centre.x - state.gameWindow.left;
    const int ty = located.centre.y - state.gameWindow.top;
    aim.prevTargetX = aim.targetX;
    aim.prevTargetY = aim.targetY;
    aim.targetX = tx;
    aim.targetY = ty;
    aim.aimActive = true;
    // The whole table, only while a whole-table choice wants it.
    if (settings.anyTableOption()) {
        const TableBalls ballsBefore = state.balls;
        scanTable(ctx, snapshot, tx, ty);
        if (deferred.refused) {
            aim = aimBefore;
            state.balls = ballsBefore;
            state.ballFound = ballFoundBefore;
            state.markRadius = radiusBefore;
            return deferAim();
        }
    } else {
        state.balls.scanned = false;
    }

    const AimPlan plan = planAim(shotInputOf(state, snapshot.facts.clothInset, settings));
    takePlan(aim, plan);
    // The cursor first: drawing the marks costs more than the rest of the aim
    // after the locate, and the player waits for the cursor, not the marks.
    if (plan.placeCursor) putCursor(platform, state.refusals, plan.cursor);
    record.found = true;
    record.centreX = tx;
    record.centreY = ty;
    record.pocket = plan.slot;
    record.cursorPlaced = plan.placeCursor;
    if (plan.placeCursor) {
        record.cursorX = plan.cursor.x;
        record.cursorY = plan.cursor.y;
    }
    record.micros = microsBetween(started, platform.nowMicroseconds());
    state.aimLog.add(record);

    platform.clearOverlay();
    platform.overlayMarks(plan.marks);
    if (plan.show) platform.showOverlay();
    return true;
}

void endAim(Context& ctx) {
    AimState& aim = ctx.state.aim;
    TableGeometry& g = ctx.state.geometry;
    aim.bankShotMode = false;
    aim.shot = AimShot::Pot;
    // The last aim point becomes the previous-aim slot of the next shot.
    g.pocketX[0] = aim.savedAimX;
    g.pocketY[0] = aim.savedAimY;
    ctx.platform.clearOverlay();
    aim.aimActive = false;
}

void resetAim(Context& ctx) {
    endAim(ctx);
    // An aim waiting for our marks to go off would come after the shot.
    ctx.state.deferred.aim = DeferredReads::Aim::None;
}

void aimTrackingTick(Context& ctx) {
    SharedState& state = ctx.state;
    Platform& platform = ctx.platform;
    TableGeometry& g = state.geometry;
    AimState& aim = state.aim;
    const float R = state.markRadius;
    const AimSettings settings = readAimSettings(ctx.ui);

    // Also when the game has closed since the last tracking tick, which is up
    // to two seconds behind: nothing is followed, drawn or placed for it. The
    // look at the window list costs two trips to the window server (under
    // Wine), so it is made only by a tick that is about to draw, aim or place:
    // with the cursor off the table the tick only empties the overlay.
    FollowMemo& memo = state.followMemo;
    if (settings.showGuides && aim.bankShotMode) {
        memo.valid = false;
        if (!gameWindowPresent(ctx)) return;
        drawBankMarks(ctx, aim.targetX, aim.targetY, aim.prevTargetX, aim.prevTargetY,
                      settings.option(TableOption::TwoCushion));
        return;
    }

    const Point cursor = platform.cursorPos();
    // The snapshot equal to the one the last follow step was planned from,
    // that step changed nothing and the overlay shows what it drew: this tick
    // would clear and draw the same marks again (a repaint of the whole
    // overlay) and put the cursor where it is.
    const TickInput input = tickInputOf(ctx, settings, cursor);
    if (memo.valid && platform.overlayChanges() == memo.overlayChanges && input == memo.input) return;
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

    if (!aim.aimActive && settings.triggerMode == TriggerAutomatic) {
        aimAtCursor(ctx, settings, GamePresence::Checked, &cursor);
        return;
    }

    // A shot found on the whole table is held while the cursor stays within
    // three radii of where the aim left it, or of the ball: the same plan
    // again, its marks and its cursor. Once the cursor leaves both, the aim
    // ends as a pot's does.
    const float D = distanceF(fx, fy, static_cast<float>(aim.targetX), static_cast<float>(aim.targetY));
    if (aim.aimActive && aim.shot != AimShot::Pot) {
        const float H = distanceF(fx, fy, static_cast<float>(aim.shotX), static_cast<float>(aim.shotY));
        const bool near = 3.0f * R > H || 3.0f * R > D;
        const AimPlan plan = near ? planAim(input.shot) : AimPlan{};
        if (near && plan.shot == aim.shot) {
            if (plan.placeCursor && !(plan.cursor == cursor)) putCursor(ctx, plan.cursor);
            platform.overlayMarks(plan.marks);
            if (!plan.placeCursor || plan.cursor == cursor) {
                memo.input = input;
                memo.overlayChanges = platform.overlayChanges();
                memo.valid = true;
            }
            return;
        }
        aim.shot = AimShot::Pot;
    }

    if (3.0f * R > D) {
        // The cursor is on or near the target: follow it.
        const FollowPlan plan = planFollow(input.shot, cx, cy);
        takeAimPoints(aim, plan.aimPointX, plan.aimPointY);
        aim.pocketIndex = plan.slot;
        for (int i = 0; i < plan.cursorPlacements; ++i) putCursor(ctx, plan.cursor);
        saveAimPoint(ctx);
        platform.overlayMarks(plan.marks);
        aim.aimActive = true;
        // A follow step that changed nothing, and left the cursor where it was, is
        // remembered: the next tick that finds everything so does the same.
        if (!settings.moveCursor || plan.cursor == cursor) {
            const TickInput after = tickInputOf(ctx, settings, cursor);
            if (after == input) {
                memo.input = after;
                memo.overlayChanges = platform.overlayChanges();
                memo.valid = true;
            }
        }
        return;
    }

    // The cursor has left the ball: the aim ends, and with it the fine-tune
    // offset and the shift of the pocket grid. An aim asked since, waiting for
    // our marks to go off (at the ball the cursor is on now), is a new aim and
    // still runs.
    endAim(ctx);
    aim.aimNudgeX = 0;
    aim.aimNudgeY = 0;
    g.originX = 0;
    g.originY = 0;
    if (!validSlot(aim.pocketIndex)) return;
    const float e = distanceF(fx, fy, aim.aimPointX[aim.pocketIndex], aim.aimPointY[aim.pocketIndex]);
    if (e < R) {
        if (settings.moveCursor) placeCursorOnPresentGame(ctx);
        saveAimPoint(ctx);
    }
}

}  // namespace velmora
