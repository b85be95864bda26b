// Stage timings of the Windows-side benchmarks: microseconds from the
// performance counter, and a row of timed runs with its median and longest.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::stage_timing {

inline double counterFrequency() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return frequency;
}

inline double nowUs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / counterFrequency();
}

struct Row {
    std::string name;
    std::vector<double> us;
    double median() const {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0.0 : s[s.size() / 2];
    }
    double longest() const { return us.empty() ? 0.0 : *std::max_element(us.begin(), us.end()); }
};

// `f` run `reps` times, each run timed; `before` runs untimed ahead of each.
template <typename B, typename F>
Row timeIt(const char* name, int reps, B&& before, F&& f) {
    Row row{name, {}};
    for (int i = 0; i < reps; ++i) {
        before();
        const double t0 = nowUs();
        f();
        row.us.push_back(nowUs() - t0);
    }
    return row;
}

template <typename F>
Row timeIt(const char* name, int reps, F&& f) {
    return timeIt(name, reps, [] {}, std::forward<F>(f));
}

}  // namespace velmora::stage_timing
