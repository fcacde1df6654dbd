/*
 * Lays out a line of words along X and moves a camera past them. The show time first becomes local
 * time, which drives both the camera and each word's growth; the growth then sets the word's size
 * and turn together. The only state is in the two camera paths, which the caller owns and passes
 * in for each evaluation.
 */
#include "motion/text_flow_motion.h"

#include <cmath>
#include <numbers>

#include "motion/projection.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

// At the keys the eye sits about 3 to 4 units below the target in Y but only 1 away in Z, so a
// plain Y up would lie close to the view direction.
constexpr Vec3 kUp{0.0f, 0.2f, -0.8f};
constexpr float kNearPlane = 1.0f;
// The last two keys lie beyond the paths' end time: they only shape the approach.
constexpr CameraKey kKeys[5] = {
    {0, {-4.0f, -2.8f, -1.0f}, {-4.0f, 0.0f, 0.0f}},
    {2200, {23.0f, -3.8f, -1.0f}, {23.0f, 0.0f, 0.0f}},
    {5100, {46.5f, -3.8f, -1.0f}, {46.5f, 0.0f, 0.0f}},
    {8000, {60.5f, -3.8f, -1.0f}, {60.5f, 0.0f, 0.0f}},
    {9000, {90.5f, -2.8f, -1.0f}, {90.5f, 0.0f, 0.0f}},
};

}  // namespace

// Words 13 and 17 stand in the line more than once, each time from a mesh of its own; there is
// no word 15.
const TextFlowWordEntry kTextFlowWords[kTextFlowWordCount] = {
    {"textflow_01.X", 200, 0.0f, 0.0f},   {"textflow_02.X", 250, 0.2f, 0.0f},
    {"textflow_03.X", 400, 0.0f, 0.0f},   {"textflow_04.X", 600, 0.0f, 0.0f},
    {"textflow_05.X", 700, 0.0f, 0.0f},   {"textflow_06.X", 750, -0.5f, 0.0f},
    {"textflow_07.X", 860, -1.3f, 0.0f},  {"textflow_08.X", 1190, -1.5f, 0.0f},
    {"textflow_09.X", 1800, 0.0f, 0.0f},  {"textflow_10.X", 2000, 1.0f, 0.0f},
    {"textflow_11.X", 2100, 1.0f, 0.0f},  {"textflow_12.X", 2300, 0.0f, 0.0f},
    {"textflow_13.X", 2400, -0.8f, 0.0f}, {"textflow_14.X", 2700, -0.8f, 0.0f},
    {"textflow_13.X", 2800, -0.4f, 0.0f}, {"textflow_16.X", 3400, -0.2f, 0.5f},
    {"textflow_17.X", 3600, 0.4f, -1.0f}, {"textflow_17.X", 4000, 1.0f, 0.0f},
    {"textflow_17.X", 4400, 1.5f, 1.0f},  {"textflow_18.X", 5000, 8.0f, 0.5f},
};

int32_t textFlowLocalTime(uint32_t now) {
    // The unsigned difference wraps before the start and the cast makes it negative: 108000 gives
    // -500, then 0.
    const int32_t local = static_cast<int32_t>(now - kTextFlowStartMs);
    return local < 0 ? 0 : local;
}

CameraPath textFlowEyePath() {
    return cameraPathFromKeys(kTextFlowPathEndMs, kKeys, CameraPathOf::Eye);
}
CameraPath textFlowTargetPath() {
    return cameraPathFromKeys(kTextFlowPathEndMs, kKeys, CameraPathOf::Target);
}

TextFlowCamera textFlowCamera(CameraPath& eyePath, CameraPath& targetPath, int32_t local) {
    // Evaluation overwrites each path's position, so both must run before the positions are read.
    // The casts need a local time that is not negative, as textFlowLocalTime returns.
    eyePath.evaluate(static_cast<uint32_t>(local));
    targetPath.evaluate(static_cast<uint32_t>(local));
    const Vec3 a = eyePath.position, b = targetPath.position;

    TextFlowCamera c;
    c.eye = {a.x * 2.2f, a.y, a.z};
    // The sway: the quotients in double precision, each sine rounded to a float before use.
    const float t = static_cast<float>(local);
    const float swayX = static_cast<float>(std::sin(t / 200.0));
    const float swayY = static_cast<float>(std::sin(t / 500.0));
    // The X offset swings between -0.3 and 2.7, ahead of the eye on average. The path's X has the
    // same 2.2 stretch as the eye's, so the two stay together along the line.
    c.target = {(swayX + 0.8f) * 1.5f + b.x * 2.2f, 2.0f * swayY + b.y, b.z};
    lv::math::matrixLookAtLH(&c.view, c.eye, c.target, kUp);
    return c;
}

Matrix textFlowProjection() {
    return sceneProjection(std::numbers::pi_v<float> / 4.0f, kNearPlane);
}

float textFlowGrowth(int32_t local, int32_t appearMs) {
    const int32_t since = local - appearMs - 100;
    // A word appearing at 200 has growth 1.1 at local time 410 and stays at 2.2 from 520 on.
    const float s = static_cast<float>(since / 100.0);
    if (s < 0.0f)
        return 0.0f;
    return s > kTextFlowFullScale ? kTextFlowFullScale : s;
}

Matrix textFlowWordWorld(int index, float s) {
    using namespace lv::math;
    const TextFlowWordEntry& w = kTextFlowWords[index];
    Matrix scaling, rotation, translation, scaled;
    matrixScaling(&scaling, s, s, s);
    // Growth also turns the word, from -1 rad at 0 to 0.1 rad at 2.2.
    matrixRotationY(&rotation, s * 0.5f - 1.0f);
    matrixTranslation(&translation, static_cast<float>(index) * kTextFlowSpacing + w.xOffset, 0.0f,
                      w.zOffset);
    Matrix world;
    matrixMultiply(&scaled, scaling, rotation);
    matrixMultiply(&world, scaled, translation);
    return world;
}
