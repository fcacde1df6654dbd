// The fall-off after a hit, and a memory of a hit from later in the song (before a jump back).
#include "audio/beat_decay.h"

#include <gtest/gtest.h>

namespace {

TEST(HitDecay, FallsFromTheHitAndIgnoresHitsAfterNow) {
    struct Case {
        int32_t lastHitMs;
        uint32_t now;
        float expected;
    };
    // Lead 500 ms, divisor 20: 25 on the hit itself.
    const Case cases[] = {
        {1000, 1000, 25.0f},   // the hit's own frame
        {1000, 1250, 12.5f},   // half way down
        {1000, 1500, 0.0f},    // gone after the lead
        {1000, 9000, 0.0f},    // long ago: never below 0
        {kNeverMs, 0, 0.0f},   // no hit yet
        {200000, 1000, 0.0f},  // remembered from later: a jump back must not flash
        {1001, 1000, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hitDecay(c.lastHitMs, c.now, 500u, 20.0f), c.expected)
            << c.lastHitMs << " at " << c.now;
    }
}

TEST(HitDecay, TheSweepRestsAfterAJumpBack) {
    // Kick and clap noted at 120 s; the viewer went back to 10 s.
    const RadialSweep sweep = radialSweep(120000, 120000, 10000);
    EXPECT_FLOAT_EQ(sweep.position, 0.0f);
    EXPECT_FLOAT_EQ(sweep.width, 0.1f);
}

}  // namespace
