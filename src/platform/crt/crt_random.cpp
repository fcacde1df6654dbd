/*
 * Steps one shared 32-bit state; rand() returns its bits 16 to 30.
 */
#include "platform/crt/crt_random.h"

namespace lv::crt {
namespace {
uint32_t state = 1;
}

void srand(uint32_t seed) {
    state = seed;
}

int rand() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

}  // namespace lv::crt
