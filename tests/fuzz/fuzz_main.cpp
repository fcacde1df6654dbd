// One libFuzzer binary per target; LV_FUZZ_TARGET names which.
#include <cstring>

#include "fuzz_targets.h"

namespace {
// Looks up the target's function by name once, at start-up, so that each input from libFuzzer goes
// straight to it.
void (*const kRun)(const uint8_t*, size_t) = [] {
    for (size_t i = 0; i < lv::fuzz::kTargetCount; ++i)
        if (std::strcmp(lv::fuzz::kTargets[i].name, LV_FUZZ_TARGET) == 0)
            return lv::fuzz::kTargets[i].run;
    // The cast matters: a bare nullptr has another type than run, and the lambda's return type
    // could not be deduced.
    return static_cast<void (*)(const uint8_t*, size_t)>(nullptr);
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kRun(data, size);
    return 0;
}
