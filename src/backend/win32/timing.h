// Optional timing of the mouse hook and of the aim triggers' hold on the
// message loop, for the test bench and for anyone who suspects either of being
// slow: switched on by VELMORA_HOOK_TIMING=<file>.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace velmora::win32 {

// The file named by VELMORA_HOOK_TIMING and the counter's frequency; false when
// the variable is unset (or the counter unusable): then nothing is measured.
bool timingFile(std::wstring& path, LONGLONG& frequency);
void appendToFile(const std::wstring& path, const char* text, int length);
LONGLONG counterNow();

// Optional measurement of the mouse hook's own time, for the test bench and
// for anyone who suspects the hook of being slow: with VELMORA_HOOK_TIMING set
// to a file path, the number of hook calls, the longest call and the mean call
// in microseconds are appended to that file when the hook is removed. Unset,
// the hook pays one test of a flag per call.
struct HookTiming {
    bool enabled = false;
    std::wstring path;
    LONGLONG frequency = 0;
    LONGLONG longest = 0;  // counter ticks
    LONGLONG total = 0;
    unsigned long long calls = 0;

    void start() { enabled = timingFile(path, frequency); }

    void record(const LARGE_INTEGER& began) {
        const LONGLONG took = counterNow() - began.QuadPart;
        longest = std::max(longest, took);
        total += took;
        ++calls;
    }

    // Outside the hook: file output has no place in it.
    void report() {
        if (!enabled) return;
        enabled = false;
        char line[160];
        const double usPerTick = 1e6 / static_cast<double>(frequency);
        const double mean = calls ? static_cast<double>(total) * usPerTick / static_cast<double>(calls) : 0.0;
        const int length = std::snprintf(line, sizeof line, "mouse hook: calls=%llu longest_us=%.1f mean_us=%.1f\r\n",
                                         calls, static_cast<double>(longest) * usPerTick, mean);
        appendToFile(path, line, std::min<int>(length, sizeof line - 1));
    }
};

// The same switch measures how long the triggers of an aim hold the message
// loop: the aim tick (Tzd's WM_TIMER), a mouse event the hook posted, a hotkey.
// For each handling dispatched from the main loop it takes the time from the
// dispatch to the return to the loop, the time from the dispatch to the cursor
// put on the aim point, and the longest stretch in it without a look at the
// queue (the locator yields to the queue between its steps). A handling that
// captured the game window is an aim, since every locate starts with a
// capture; the others (a tick that follows the aim, F3..F9, the shot's
// release) are kept apart. One line per trigger is appended to the file when
// the program ends, and one line for every message the loop dispatched: the
// longest dispatch of any message and what it was. Unset, a dispatch and a yield pay one test of a flag each.
struct LoopTiming {
    enum Source { Tick, Mouse, Hotkey, SourceCount };
    struct Figures {
        unsigned long long handled = 0, aims = 0;
        LONGLONG aimLongest = 0, aimTotal = 0, aimLongestUnpumped = 0, otherLongest = 0;  // counter ticks
        std::vector<LONGLONG> aimTimes, cursorTimes;  // per aim; cursor: aims that placed it
        // Per aim that placed the cursor: from the dispatch to its first capture,
        // that capture, from its end to the cursor on the aim point, the call
        // that put the cursor there, and the time spent in looks at the queue
        // (and the messages they handled) before it.
        std::vector<LONGLONG> toCapture, captureTimes, captureToCursor, cursorCalls, yieldsBeforeCursor;
    };

    bool enabled = false;
    std::wstring path;
    LONGLONG frequency = 0;
    Figures figures[SourceCount];

    // Every message dispatched from the main loop, whatever it is: how many,
    // how many held the loop past 16 and past 50 ms, and the longest, with
    // what it was (its name, or its number when it has none here, and its
    // wParam: a timer's or a hotkey's id).
    unsigned long long dispatches = 0, over16ms = 0, over50ms = 0;
    LONGLONG longestDispatch = 0;  // counter ticks
    UINT longestMessage = 0;
    const char* longestName = nullptr;
    WPARAM longestWParam = 0;
    // Of the dispatch under way, and of the longest: the time spent in copies
    // of the screen (the overlay's guard included).
    LONGLONG copying = 0, longestCopying = 0;
    int copyDepth = 0;  // copies within copies count once

    // The handling under way, if any.
    bool inside = false;
    int yieldDepth = 0;
    bool captured = false;
    LONGLONG began = 0, cursorAt = 0, cursorCalled = 0, captureBegan = 0, captureEnded = 0, yieldBegan = 0;
    LONGLONG stretchBegan = 0, longestStretch = 0, yielded = 0, yieldedBeforeCursor = 0;

    void start() { enabled = timingFile(path, frequency); }

    void begin(LONGLONG dispatched) {
        inside = true;
        yieldDepth = 0;
        captured = false;
        began = dispatched;
        cursorAt = cursorCalled = captureBegan = captureEnded = 0;
        longestStretch = yielded = yieldedBeforeCursor = 0;
        stretchBegan = counterNow();
    }

    void end(Source source) {
        const LONGLONG now = counterNow();
        if (yieldDepth == 0) longestStretch = std::max(longestStretch, now - stretchBegan);
        inside = false;
        Figures& f = figures[source];
        ++f.handled;
        const LONGLONG took = now - began;
        if (captured) {
            ++f.aims;
            f.aimLongest = std::max(f.aimLongest, took);
            f.aimTotal += took;
            f.aimLongestUnpumped = std::max(f.aimLongestUnpumped, longestStretch);
            f.aimTimes.push_back(took);
            if (cursorAt != 0) {
                f.cursorTimes.push_back(cursorAt - began);
                f.toCapture.push_back(captureBegan - began);
                f.captureTimes.push_back(captureEnded - captureBegan);
                f.captureToCursor.push_back(cursorAt - captureEnded);
                f.cursorCalls.push_back(cursorAt - cursorCalled);
                f.yieldsBeforeCursor.push_back(yieldedBeforeCursor);
            }
        } else {
            f.otherLongest = std::max(f.otherLongest, took);
        }
    }

    // A message dispatched from the main loop, which held it for `took` ticks.
    void dispatched(UINT message, const char* name, WPARAM wParam, LONGLONG took) {
        ++dispatches;
        if (took * 1000 > frequency * 16) ++over16ms;
        if (took * 1000 > frequency * 50) ++over50ms;
        const LONGLONG copied = copying;
        copying = 0;
        if (took <= longestDispatch) return;
        longestDispatch = took;
        longestMessage = message;
        longestName = name;
        longestWParam = wParam;
        longestCopying = copied;
    }

    // The queue is looked at between these two: the loop is not blocked then.
    void yieldBegins() {
        if (yieldDepth++ != 0) return;
        yieldBegan = counterNow();
        longestStretch = std::max(longestStretch, yieldBegan - stretchBegan);
    }
    void yieldEnds() {
        if (--yieldDepth != 0) return;
        stretchBegan = counterNow();
        yielded += stretchBegan - yieldBegan;
    }
    // A capture made by the handling itself, not by a message handled in a yield.
    void captureMade() {
        if (yieldDepth != 0) return;
        if (!captured) captureBegan = counterNow();
        captured = true;
    }
    // The end of such a capture.
    void captureDone() {
        if (yieldDepth == 0 && captured && captureEnded == 0) captureEnded = counterNow();
    }
    // The first cursor placement of an aim, by a call made at `called`.
    void cursorPlaced(LONGLONG called) {
        if (yieldDepth == 0 && captured && cursorAt == 0) {
            cursorAt = counterNow();
            cursorCalled = called;
            yieldedBeforeCursor = yielded;
            if (captureEnded == 0) captureEnded = cursorAt;
        }
    }

    static LONGLONG median(std::vector<LONGLONG> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    void report() {
        if (!enabled) return;
        enabled = false;
        static const char* const names[SourceCount] = {"aim tick", "mouse event", "hotkey"};
        const double usPerTick = 1e6 / static_cast<double>(frequency);
        auto us = [usPerTick](LONGLONG ticks) { return static_cast<double>(ticks) * usPerTick; };
        std::string text;
        for (int s = 0; s < SourceCount; ++s) {
            const Figures& f = figures[s];
            char line[512];
            const double mean = f.aims ? us(f.aimTotal) / static_cast<double>(f.aims) : 0.0;
            const LONGLONG cursorLongest =
                f.cursorTimes.empty() ? 0 : *std::max_element(f.cursorTimes.begin(), f.cursorTimes.end());
            const int length = std::snprintf(
                line, sizeof line,
                "message loop, %s: handled=%llu aims=%llu aim_longest_us=%.1f aim_mean_us=%.1f "
                "aim_longest_unpumped_us=%.1f other_longest_us=%.1f aim_median_us=%.1f "
                "cursor_placed=%zu cursor_median_us=%.1f cursor_longest_us=%.1f "
                "to_capture_median_us=%.1f capture_median_us=%.1f capture_to_cursor_median_us=%.1f "
                "cursor_call_median_us=%.1f yields_before_cursor_median_us=%.1f\r\n",
                names[s], f.handled, f.aims, us(f.aimLongest), mean, us(f.aimLongestUnpumped), us(f.otherLongest),
                us(median(f.aimTimes)), f.cursorTimes.size(), us(median(f.cursorTimes)), us(cursorLongest),
                us(median(f.toCapture)), us(median(f.captureTimes)), us(median(f.captureToCursor)),
                us(median(f.cursorCalls)), us(median(f.yieldsBeforeCursor)));
            if (length > 0) text.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
        }
        char line[256];
        char number[16];
        std::snprintf(number, sizeof number, "0x%04X", longestMessage);
        const int length = std::snprintf(
            line, sizeof line,
            "message loop, any message: dispatched=%llu longest_us=%.1f longest_message=%s longest_wparam=%llu "
            "over_16ms=%llu over_50ms=%llu longest_copying_us=%.1f\r\n",
            dispatches, us(longestDispatch), longestName ? longestName : number,
            static_cast<unsigned long long>(longestWParam), over16ms, over50ms, us(longestCopying));
        if (length > 0) text.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
        appendToFile(path, text.data(), static_cast<int>(text.size()));
    }
};

// Adds the time from its making to its end to a figure of the dispatch under
// way, when the loop is timed; one made inside another of the same `depth`
// adds nothing.
class TimedStretch {
public:
    TimedStretch(bool timed, LONGLONG& into, int& depth)
        : into_(timed && depth == 0 ? &into : nullptr), depth_(depth), began_(into_ ? counterNow() : 0) {
        ++depth_;
    }
    ~TimedStretch() {
        --depth_;
        if (into_) *into_ += counterNow() - began_;
    }
    TimedStretch(const TimedStretch&) = delete;
    TimedStretch& operator=(const TimedStretch&) = delete;

private:
    LONGLONG* into_;
    int& depth_;
    LONGLONG began_;
};

// The desktop calls one aim is made of, as the aim-cost bench splits it
// (bench/aim_cost.cpp): each copy of the screen, from its start to its end,
// the time spent in yields, and the first placement of the cursor since
// restart(), when its call returned and how long it took. What comes after
// that placement is not kept. Off unless switched on (the bench does); off,
// each of those calls pays one test of a flag.
struct AimStages {
    bool enabled = false;
    std::vector<std::pair<LONGLONG, LONGLONG>> copies;  // counter ticks, start and end
    LONGLONG yielding = 0;                               // counter ticks
    LONGLONG cursorAt = 0;                               // 0 until the cursor is placed
    LONGLONG cursorCall = 0;

    void restart() {
        copies.clear();
        yielding = cursorAt = cursorCall = 0;
    }
    // Whether a call that begins now is one of the aim's stages.
    bool open() const { return enabled && cursorAt == 0; }
};

// Adds a copy of the screen, or a yield, to the aim's stages from its making
// to its end, while they are kept.
class StagedCall {
public:
    enum What { Copy, Yield };
    StagedCall(AimStages& stages, What what)
        : stages_(stages), what_(what), began_(stages.open() ? counterNow() : 0) {}
    ~StagedCall() {
        if (began_ == 0 || !stages_.open()) return;
        const LONGLONG now = counterNow();
        if (what_ == Copy)
            stages_.copies.emplace_back(began_, now);
        else
            stages_.yielding += now - began_;
    }
    StagedCall(const StagedCall&) = delete;
    StagedCall& operator=(const StagedCall&) = delete;

private:
    AimStages& stages_;
    What what_;
    LONGLONG began_;
};

// One of each per process: the hook and the loop are the process's own.
extern HookTiming hookTiming;
extern LoopTiming loopTiming;

}  // namespace velmora::win32
