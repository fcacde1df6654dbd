// The entry points the fuzzers drive, one per input the show reads. The same functions feed
// the kept crash inputs to the regression test in the normal test run, so a fuzzer's find
// stays fixed without clang.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lv::fuzz {

struct Target {
    const char* name;  // folder under tests/fuzz/regressions and corpus, fuzz_<name> binary
    void (*run)(const uint8_t* data, size_t size);
};

// Every target, in a fixed order.
extern const Target kTargets[];
extern const size_t kTargetCount;

}  // namespace lv::fuzz
