// The tests' and benchmarks' pseudo-random numbers: xorshift32, fixed, fast and the same on
// every machine, so generated inputs are the same bytes on every run.
#pragma once

#include <cstdint>

namespace lv::test {

// The next number of the sequence; `state` (never 0) moves on to it.
inline uint32_t nextRandom(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *state = x;
}

}  // namespace lv::test
