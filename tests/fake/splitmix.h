// Deterministic pseudo-random numbers for the tests and benchmarks
// (splitmix64): the same sequence on every build and platform.
#pragma once
#include <cstdint>

namespace velmora {

constexpr uint64_t SplitMixStep = 0x9E3779B97F4A7C15ull;

// The number for `z`: nearby inputs give unrelated outputs.
constexpr uint64_t mixBits(uint64_t z) {
    z += SplitMixStep;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct SplitMix {
    uint64_t s;
    explicit SplitMix(uint64_t seed) : s(seed) {}
    uint64_t next() {
        const uint64_t z = mixBits(s);
        s += SplitMixStep;
        return z;
    }
};

}  // namespace velmora
