// How many times the system has called our low-level mouse hook. The hook
// procedure counts every call; the rules compare the count with the cursor's
// moves to find a hook the system removed without a word. Atomic, since the
// hook may run on a thread of its own.
#pragma once
#include <atomic>
#include <cstdint>

namespace velmora::win32 {

inline std::atomic<uint64_t> mouseHookCallCount{0};

inline void countMouseHookCall() noexcept { mouseHookCallCount.fetch_add(1, std::memory_order_relaxed); }

inline uint64_t mouseHookCallsSoFar() noexcept { return mouseHookCallCount.load(std::memory_order_relaxed); }

}  // namespace velmora::win32
