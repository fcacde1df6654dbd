#include "motion/beat_values.h"

#include <algorithm>

float hitDecay(int32_t lastHitMs, uint32_t now, uint32_t leadMs, float divisor) {
    // A hit later than now was noted before the viewer jumped back in the song: it has not
    // happened yet at this point of the song, so it does not flash.
    if (static_cast<int64_t>(lastHitMs) > static_cast<int64_t>(now))
        return 0.0f;
    const int32_t numerator = static_cast<int32_t>(static_cast<uint32_t>(lastHitMs) - now + leadMs);
    return std::max(0.0f, static_cast<float>(numerator) / divisor);
}

RadialSweep radialSweep(int32_t lastKickMs, int32_t lastClapMs, uint32_t now) {
    const float position = hitDecay(lastKickMs, now, 500u, 20.0f);
    const float width = hitDecay(lastClapMs, now, 100u, 200.0f);
    return {position * 0.5f, width + 0.1f};
}
