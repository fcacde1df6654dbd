// The scenes' angles and phases are show time over a divisor: the quotient is taken in double
// precision and handed on as a 32-bit float, as the scenes' constants are.
#pragma once

#include <cstdint>

inline float over(uint32_t value, double divisor) {
    return static_cast<float>(value / divisor);
}
