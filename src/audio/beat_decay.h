// The scenes' memory of the song's hits: a scene notes the show time of the latest of its
// frames on which a code occurred, and the values of motion/beat_values.h fall away from there.
#pragma once

#include <cstdint>

#include "motion/beat_values.h"

class PatternSync;

// The show times of the latest frames on which a kick and a clap occurred.
struct SweepHits {
    int32_t kick = kNeverMs;
    int32_t clap = kNeverMs;
    // Notes `sync`'s time for each of the two codes that occurs on its current row, then gives
    // the sweep of that time.
    RadialSweep update(const PatternSync& sync);
};
