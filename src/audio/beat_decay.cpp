/*
 * Updates the hit times before computing the sweep, so a hit already counts on its own frame.
 */
#include "audio/beat_decay.h"

#include "audio/pattern_sync.h"

RadialSweep SweepHits::update(const PatternSync& sync) {
    const uint32_t now = sync.time;
    if (sync.triggers(kKickCode))
        kick = static_cast<int32_t>(now);
    if (sync.triggers(kClapCode))
        clap = static_cast<int32_t>(now);
    return radialSweep(kick, clap, now);
}
