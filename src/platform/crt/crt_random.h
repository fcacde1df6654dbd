// platform/crt: the C runtime's pseudo-random sequence the show was designed with, reproduced
// exactly: state = state * 214013 + 2531011 (mod 2^32), rand() = (state >> 16) & 0x7FFF.
// One process-wide state, seeded with 1 until srand is called.
#pragma once

#include <cstdint>

namespace lv::crt {

constexpr int kRandMax = 0x7FFF;
void srand(uint32_t seed);
int rand();

}  // namespace lv::crt
