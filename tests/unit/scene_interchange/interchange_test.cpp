// The interchange's camera modes, logo circle and sweep values, derived from the show time, the
// order index and the last hits of codes 0 and 6.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/beat_decay.h"
#include "audio/pattern_data_format.h"
#include "audio/pattern_sync.h"
#include "motion/interchange_motion.h"

namespace {

using lv::math::Matrix;
using lv::math::Vec3;

// A point through a row-vector matrix (w = 1).
Vec3 transform(const Vec3& p, const Matrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(InterchangeMode, FollowsTheOrderIndex) {
    struct Case {
        int32_t order;
        float eyeHeight, targetHeight, radius;
        uint32_t offset;
        uint32_t clear;
    };
    const Case cases[] = {
        {38, 1.8f, 10.0f, 25.2f, 0, 0xFF1A1510u},  // low orbit, looking up under the decks
        {41, 1.8f, 10.0f, 25.2f, 0, 0xFF1A1510u},
        {42, 10.0f, 1.0f, 55.0f, 12000, 0xFF0B0805u},  // wide orbit, darker sky
        {44, 10.0f, 1.0f, 55.0f, 12000, 0xFF0B0805u},
        {45, 10.0f, 1.0f, 55.0f, 12000, 0xFF0B0805u},
        {46, 5.0f, 2.0f, 25.2f, 0, 0xFF1A1510u},  // middle orbit
        {50, 5.0f, 2.0f, 25.2f, 0, 0xFF1A1510u},
        {66, 5.0f, 2.0f, 25.2f, 0, 0xFF1A1510u},  // past the end of the song
        {0, 1.8f, 10.0f, 25.2f, 0, 0xFF1A1510u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const InterchangeMode m = interchangeMode(c.order);
        EXPECT_EQ(m.eyeHeight, c.eyeHeight);
        EXPECT_EQ(m.targetHeight, c.targetHeight);
        EXPECT_EQ(m.radius, c.radius);
        EXPECT_EQ(m.orbitOffset, c.offset);
        EXPECT_EQ(m.clearColor, c.clear);
    }
}

TEST(InterchangeCamera, AtShowTimeZero) {
    const InterchangeFrame f = interchangeCamera(0, 38);
    expectNear(f.eye, {25.2f, 1.8f, 0.0f}, 1e-6f, "eye");
    expectNear(f.target, {0.0f, 10.0f, 0.0f}, 1e-6f, "target");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(f.world.m[r][c], r == c ? 1.0f : 0.0f);
    // The logo sits on its circle at angle 1 rad, not yet turned.
    expectNear(transform({0, 0, 0}, f.logoWorld),
               {-25.2f * std::cos(1.0f), 25.0f, -25.2f * std::sin(1.0f)}, 1e-5f, "logo");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(f.logoWorld.m[r][c], r == c ? 1.0f : 0.0f);
    // The view puts the eye at the origin and the target straight ahead.
    expectNear(transform(f.eye, f.view), {0, 0, 0}, 1e-5f, "eye in view");
    const Vec3 ahead = transform(f.target, f.view);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, std::sqrt(25.2f * 25.2f + 8.2f * 8.2f), 1e-4f);
    // Quarter-turn vertical field of view, fixed 16:9, near 0.1, far 100.
    EXPECT_NEAR(f.projection.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(f.projection.m[0][0], 9.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(f.projection.m[2][2], 100.0f / 99.9f, 1e-6f);
    EXPECT_NEAR(f.projection.m[3][2], -0.1f * 100.0f / 99.9f, 1e-6f);
}

TEST(InterchangeCamera, OrbitsByOrder) {
    struct Case {
        uint32_t now;
        int32_t order;
        float radius, height, targetHeight;
        uint32_t angleTime;  // ms whose quotient by 5500 is the eye's angle
    };
    const Case cases[] = {
        {157500, 41, 25.2f, 1.8f, 10.0f, 157500},
        {161250, 42, 55.0f, 10.0f, 1.0f, 173250},  // the wide orbit runs 12 s ahead
        {175000, 45, 55.0f, 10.0f, 1.0f, 187000},
        {176250, 46, 25.2f, 5.0f, 2.0f, 176250},
        {200000, 66, 25.2f, 5.0f, 2.0f, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const InterchangeFrame f = interchangeCamera(c.now, c.order);
        const float psi = static_cast<float>(c.angleTime / 5500.0);
        expectNear(f.eye, {c.radius * std::cos(psi), c.height, c.radius * std::sin(psi)}, 1e-4f,
                   "eye");
        expectNear(f.target, {0.0f, c.targetHeight, 0.0f}, 0.0f, "target");
        expectNear(transform(f.eye, f.view), {0, 0, 0}, 1e-4f, "eye in view");
    }
}

TEST(InterchangeCamera, JumpsOutAndAheadFromOrder41To42) {
    const uint32_t now = 161000;
    const InterchangeFrame low = interchangeCamera(now, 41);
    const InterchangeFrame wide = interchangeCamera(now, 42);
    const float lowAngle = std::atan2(low.eye.z, low.eye.x);
    const float wideAngle = std::atan2(wide.eye.z, wide.eye.x);
    EXPECT_NEAR(std::hypot(low.eye.x, low.eye.z), 25.2f, 1e-4f);
    EXPECT_NEAR(std::hypot(wide.eye.x, wide.eye.z), 55.0f, 1e-4f);
    // 12000 ms at 5500 ms a radian, modulo a full turn.
    const float jump =
        std::remainder(wideAngle - lowAngle - 12000.0f / 5500.0f, 2.0f * 3.14159265f);
    EXPECT_NEAR(jump, 0.0f, 1e-3f);
    // The logo does not care about the camera's mode.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(low.logoWorld.m[r][c], wide.logoWorld.m[r][c]);
}

TEST(InterchangeCamera, LogoCirclesAndTurns) {
    const uint32_t now = 20000;
    const InterchangeFrame f = interchangeCamera(now, 40);
    const float phi = static_cast<float>(24000 / 4000.0);
    const float spin = static_cast<float>(20000 / 7000.0);
    expectNear(transform({0, 0, 0}, f.logoWorld),
               {-25.2f * std::cos(phi), 25.0f, -25.2f * std::sin(phi)}, 1e-4f, "centre");
    // Its own x axis turned about y by now / 7000 (row 0 of a y rotation).
    EXPECT_NEAR(f.logoWorld.m[0][0], std::cos(spin), 1e-6f);
    EXPECT_NEAR(f.logoWorld.m[0][2], -std::sin(spin), 1e-6f);
    EXPECT_NEAR(f.logoWorld.m[1][1], 1.0f, 1e-6f);
    // One turn of the circle every 8000 pi ms.
    const InterchangeFrame later = interchangeCamera(now + 25133, 40);
    EXPECT_NEAR(later.logoWorld.m[3][0], f.logoWorld.m[3][0], 0.01f);
    EXPECT_NEAR(later.logoWorld.m[3][2], f.logoWorld.m[3][2], 0.01f);
}

TEST(InterchangeSweep, ValuesFollowTheLastHits) {
    struct Case {
        int32_t sweep, pulse;
        uint32_t now;
        float position, width;
    };
    const Case cases[] = {
        {-1000, -1000, 0, 0.0f, 0.1f},  // neither code yet
        {-1000, -1000, 146250, 0.0f, 0.1f},
        {5000, 5000, 5000, 12.5f, 0.6f},    // a frame on which both codes occur
        {5000, 5000, 5050, 11.25f, 0.35f},  // halfway through the pulse
        {5000, 5000, 5100, 10.0f, 0.1f},    // the pulse is over
        {5000, 5000, 5250, 6.25f, 0.1f},
        {5000, 5000, 5500, 0.0f, 0.1f},  // the sweep is over
        {5000, 5000, 9000, 0.0f, 0.1f},
        {5000, -1000, 5200, 7.5f, 0.1f},       // code 0 alone
        {-1000, 5000, 5020, 0.0f, 0.5f},       // code 6 alone
        {190000, 190000, 270000, 0.0f, 0.1f},  // long after, past the end of the song
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sweep << " " << c.pulse << " " << c.now);
        const InterchangeSweep s = interchangeSweep(c.sweep, c.pulse, c.now);
        EXPECT_NEAR(s.position, c.position, 1e-5f);
        EXPECT_NEAR(s.width, c.width, 1e-6f);
    }
    EXPECT_EQ(interchangeSweep(5000, 5000, 5000).position, 12.5f);
    EXPECT_EQ(interchangeSweep(5000, 5000, 5000).width, 0.6f);
}

// Pattern data of 64-row patterns played in order, with code 0 on row 2 (track 3) and row 5
// (track 23) of pattern 0, and code 6 on row 2 (track 10).
std::vector<uint8_t> patternData() {
    std::vector<uint8_t> d(pattern_data::kFileSize, 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(&d[at], &v, 4); };
    for (int p = 0; p < pattern_data::kPatternCount; ++p)
        put32(pattern_data::rowCountOffset(p), 64);
    for (int k = 0; k < pattern_data::kOrderCount; ++k) put32(pattern_data::orderOffset(k), k);
    d[pattern_data::cellOffset(0, 3, 2)] = 1;
    d[pattern_data::cellOffset(0, 10, 2)] = 7;
    d[pattern_data::cellOffset(0, 23, 5)] = 1;
    return d;
}

TEST(InterchangeSweep, TriggeringFramesRestartTheDecay) {
    const std::vector<uint8_t> bytes = patternData();
    PatternSync sync(bytes.data(), bytes.size());
    SweepHits hits;  // the scene's memory, as a new scene starts
    struct Step {
        uint32_t now;  // ms; row 2 spans about 44 to 73 ms, row 5 about 132 to 161 ms
        int32_t sweepHit, pulseHit;
        float position, width;
    };
    const Step steps[] = {
        {20, -1000, -1000, 0.0f, 0.1f},  // row 1: nothing yet
        {50, 50, 50, 12.5f, 0.6f},       // row 2: both codes
        {70, 70, 70, 12.5f, 0.6f},       // still row 2: the decay starts again
        {100, 70, 70, 11.75f, 0.45f},    // row 3: decaying from the last triggering frame
        {140, 140, 70, 12.5f, 0.25f},    // row 5: code 0 only
        {600, 140, 70, 1.0f, 0.1f},
        {200000, 140, 70, 0.0f, 0.1f},  // past the end of the song: nothing triggers
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        sync.update(s.now);
        const InterchangeSweep v = hits.update(sync);
        EXPECT_EQ(hits.kick, s.sweepHit);
        EXPECT_EQ(hits.clap, s.pulseHit);
        EXPECT_NEAR(v.position, s.position, 1e-5f);
        EXPECT_NEAR(v.width, s.width, 1e-6f);
    }
    EXPECT_EQ(sync.currentOrder(), 66);
    EXPECT_EQ(interchangeMode(sync.currentOrder()).radius, 25.2f);
}

}  // namespace
