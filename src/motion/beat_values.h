// The values that fall away after each of the song's hits: pure functions of the show time of
// the latest hit and of now.
//
// An effect value is (last hit - now + lead) / divisor, with a signed 32-bit numerator (a hit far
// behind gives a negative one), never below 0. The radial sweep of the city and the interchange
// is the pair of such values for kicks (code 0) and claps (code 6).
#pragma once

#include <cstdint>

constexpr int32_t kNeverMs = -1000;  // the last hit of a code that has not occurred yet

// (lastHitMs - now + leadMs) / divisor, never below 0; 0 for a hit after `now` (one remembered
// from later in the song, before a jump back).
float hitDecay(int32_t lastHitMs, uint32_t now, uint32_t leadMs, float divisor);

// "g_radialSweepPosition" and "g_radialSweep" for the last kick and clap (ms of show time).
struct RadialSweep {
    float position;  // 12.5 on a kick, down to 0 over 500 ms
    float width;     // 0.6 on a clap, down to 0.1 over 100 ms
};
RadialSweep radialSweep(int32_t lastKickMs, int32_t lastClapMs, uint32_t now);
