// The text-flow scene's local time, camera and word growth, all derived from the show time.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "scenes/effect_text_flow.h"
#include "stage/scene_table.h"

namespace {

using lv::math::Matrix;
using lv::math::Vec3;

// A point through a matrix in the row-vector convention.
Vec3 transform(const Matrix& m, Vec3 p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TextFlowCamera cameraAt(int32_t local) {
    CameraPath eye = textFlowEyePath(), target = textFlowTargetPath();
    return textFlowCamera(eye, target, local);
}

TEST(TextFlowTime, LocalTimeCountsFromTheFixedStart) {
    const struct {
        uint32_t show;
        int32_t local;
    } cases[] = {
        {0, 0},           {108499, 0},
        {108500, 0},      {108501, 1},
        {108750, 250},    {114500, 6000},
        {116250, 7750},   {0x80000000u, 2147375148},  // a signed 32-bit difference
        {0xFFFFFF00u, 0},                             // which is negative here
    };
    for (const auto& c : cases) EXPECT_EQ(textFlowLocalTime(c.show), c.local) << c.show;
}

TEST(TextFlowCamera, EyeAndSwayingTargetFromThePaths) {
    struct Case {
        int32_t local;
        Vec3 eye;
        float targetBaseX;  // B.x * 2.2, before the sway
        float targetBaseY;
    };
    const Case cases[] = {
        {0, {-8.8f, -2.8f, -1.0f}, -8.8f, 0.0f},
        {2200, {50.6f, -3.8f, -1.0f}, 50.6f, 0.0f},    // on key 1
        {5100, {102.3f, -3.8f, -1.0f}, 102.3f, 0.0f},  // on key 2
        {6000, {199.1f, -2.8f, -1.0f}, 199.1f, 0.0f},  // from here on the last key
        {6001, {199.1f, -2.8f, -1.0f}, 199.1f, 0.0f},
        {7700, {199.1f, -2.8f, -1.0f}, 199.1f, 0.0f},
        {100000, {199.1f, -2.8f, -1.0f}, 199.1f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("local " + std::to_string(c.local));
        const TextFlowCamera cam = cameraAt(c.local);
        EXPECT_NEAR(cam.eye.x, c.eye.x, 1e-4f);
        EXPECT_NEAR(cam.eye.y, c.eye.y, 1e-5f);
        EXPECT_NEAR(cam.eye.z, c.eye.z, 1e-5f);
        const double t = static_cast<double>(c.local);
        EXPECT_NEAR(cam.target.x, (std::sin(t / 200.0) + 0.8) * 1.5 + c.targetBaseX, 1e-4);
        EXPECT_NEAR(cam.target.y, 2.0 * std::sin(t / 500.0) + c.targetBaseY, 1e-5);
        EXPECT_NEAR(cam.target.z, 0.0f, 1e-6f);
    }
    // At local 0 the target is (-7.6, 0, 0): -8.8 plus (sin 0 + 0.8) * 1.5.
    EXPECT_NEAR(cameraAt(0).target.x, -7.6f, 1e-5f);
}

TEST(TextFlowCamera, FliesForwardUntilTheJumpToTheLastKey) {
    // The curve is shaped by the keys beyond 6000 ms: between the keys the eye keeps moving on,
    // and at 6000 ms it jumps to the last key's 90.5 * 2.2.
    float previous = cameraAt(0).eye.x;
    for (int32_t local = 50; local < 6000; local += 50) {
        const float x = cameraAt(local).eye.x;
        EXPECT_GT(x, previous) << local;
        previous = x;
    }
    EXPECT_LT(previous, 130.0f);
    EXPECT_NEAR(cameraAt(6000).eye.x, 199.1f, 1e-4f);
}

TEST(TextFlowCamera, TheLineStandsUprightAndReadsLeftToRight) {
    // Seen through the camera, +x of the line runs to the right and -z (the up vector's main
    // part) upwards; what lies ahead along +y is in front of the camera.
    for (int32_t local : {0, 1500, 4000, 7000}) {
        const TextFlowCamera cam = cameraAt(local);
        const Vec3 centre = transform(cam.view, cam.target);
        const Vec3 right = transform(cam.view, {cam.target.x + 1.0f, cam.target.y, cam.target.z});
        const Vec3 up = transform(cam.view, {cam.target.x, cam.target.y, cam.target.z - 1.0f});
        EXPECT_NEAR(centre.x, 0.0f, 1e-4f) << local;
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << local;
        EXPECT_GT(centre.z, 1.0f) << local;
        EXPECT_GT(right.x - centre.x, 0.5f) << local;
        EXPECT_GT(up.y - centre.y, 0.5f) << local;
    }
    // The projection: a quarter turn of field of view, 16:9, near 1, far 100.
    const Matrix p = textFlowProjection();
    EXPECT_NEAR(p.m[1][1], 1.0f / std::tan(0.78539819f / 2.0f), 1e-5f);
    EXPECT_NEAR(p.m[0][0], p.m[1][1] * 9.0f / 16.0f, 1e-5f);
    EXPECT_NEAR(p.m[2][2], 100.0f / 99.0f, 1e-6f);
    EXPECT_NEAR(p.m[3][2], -100.0f / 99.0f, 1e-6f);
}

TEST(TextFlowGrowth, ZeroThenLinearToFullSizeIn220Ms) {
    const struct {
        int32_t local;
        int32_t appear;
        float s;
    } cases[] = {
        {0, 200, 0.0f},    {250, 200, 0.0f},   {300, 200, 0.0f},  // appear + 100
        {301, 200, 0.01f}, {350, 200, 0.5f},   {400, 200, 1.0f},
        {519, 200, 2.19f}, {520, 200, 2.2f},   {521, 200, 2.2f},  // appear + 320
        {7000, 200, 2.2f}, {5100, 5000, 0.0f}, {5420, 5000, 2.2f},
        {0, 5000, 0.0f},   {100000, 0, 2.2f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(textFlowGrowth(c.local, c.appear), c.s, 1e-6f)
            << "local " << c.local << " appear " << c.appear;
}

TEST(TextFlowGrowth, WorldMatrixScalesTurnsAndPlacesEachWord) {
    struct Case {
        int index;
        float s;
    };
    for (const Case& c : {Case{0, 2.2f}, Case{7, 1.0f}, Case{16, 2.2f}, Case{19, 0.37f}}) {
        SCOPED_TRACE("word " + std::to_string(c.index));
        const Matrix w = textFlowWordWorld(c.index, c.s);
        const float a = c.s * 0.5f - 1.0f;  // +0.1 rad at full size, -1 at nothing
        EXPECT_NEAR(w.m[0][0], c.s * std::cos(a), 1e-5f);
        EXPECT_NEAR(w.m[0][2], -c.s * std::sin(a), 1e-5f);
        EXPECT_NEAR(w.m[2][0], c.s * std::sin(a), 1e-5f);
        EXPECT_NEAR(w.m[1][1], c.s, 1e-6f);
        const TextFlowWordEntry& entry = kTextFlowWords[c.index];
        EXPECT_NEAR(w.m[3][0], c.index * 5.5f + entry.xOffset, 1e-5f);
        EXPECT_EQ(w.m[3][1], 0.0f);
        EXPECT_EQ(w.m[3][2], entry.zOffset);
    }
    // A word that has not appeared collapses onto its place: no direction survives.
    const Matrix zero = textFlowWordWorld(3, 0.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(zero.m[r][c], 0.0f) << r << "," << c;
    EXPECT_EQ(zero.m[3][0], 16.5f);
}

TEST(TextFlowWords, TheTableLoadsEachMeshItsOwnTimeAndThePackHasThem) {
    std::set<std::string> entries;
    for (const SceneRow& row : sceneTable()) {
        if (std::string(row.className) == "EffectTextFlow") {
            EXPECT_TRUE(row.built());
            entries.insert(row.entries.begin(), row.entries.end());
        }
    }
    int32_t previousAppear = 0;
    std::multiset<std::string> meshes;
    for (int i = 0; i < kTextFlowWordCount; ++i) {
        const TextFlowWordEntry& w = kTextFlowWords[i];
        EXPECT_TRUE(entries.count(w.mesh)) << w.mesh;
        EXPECT_GT(w.appearMs, previousAppear) << "words appear in table order";
        previousAppear = w.appearMs;
        meshes.insert(w.mesh);
    }
    EXPECT_EQ(meshes.count("textflow_13.X"), 2u);
    EXPECT_EQ(meshes.count("textflow_17.X"), 3u);
    EXPECT_EQ(meshes.count("textflow_15.X"), 0u);
    EXPECT_EQ(std::string(kTextFlowWords[12].mesh), kTextFlowWords[14].mesh);
    EXPECT_EQ(std::string(kTextFlowWords[16].mesh), kTextFlowWords[18].mesh);
    EXPECT_EQ(kTextFlowWords[19].appearMs, 5000);
    EXPECT_EQ(kTextFlowWords[19].xOffset, 8.0f);
    EXPECT_EQ(kTextFlowWords[15].zOffset, 0.5f);
}

}  // namespace
