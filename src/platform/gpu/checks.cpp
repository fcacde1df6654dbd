#include "platform/gpu/checks.h"

#include <cstdio>
#include <cstdlib>

namespace lv::gpu {

void checkFailed(const std::string& message) {
    std::fprintf(stderr, "lumenvale check failed: %s\n", message.c_str());
    std::fflush(stderr);
    // abort rather than exit: a debugger stops here, and no exit handler runs on a broken state.
    std::abort();
}

}  // namespace lv::gpu
