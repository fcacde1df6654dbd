#include "scenes/effect_text_flow.h"

#include <cmath>
#include <numbers>

#include "audio/pattern_sync.h"
#include "platform/fx/effect.h"
#include "render/projection.h"
#include "render/screen_quad.h"
#include "resources/assets.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kWordColor{1.0f, 190.0f / 255.0f, 50.0f / 255.0f, 1.0f};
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
    eyePath.evaluate(static_cast<uint32_t>(local));
    targetPath.evaluate(static_cast<uint32_t>(local));
    const Vec3 a = eyePath.position, b = targetPath.position;

    TextFlowCamera c;
    c.eye = {a.x * 2.2f, a.y, a.z};
    // The sway: the quotients in double precision, each sine rounded to a float before use.
    const float t = static_cast<float>(local);
    const float swayX = static_cast<float>(std::sin(t / 200.0));
    const float swayY = static_cast<float>(std::sin(t / 500.0));
    c.target = {(swayX + 0.8f) * 1.5f + b.x * 2.2f, 2.0f * swayY + b.y, b.z};
    lv::math::matrixLookAtLH(&c.view, c.eye, c.target, kUp);
    return c;
}

Matrix textFlowProjection() {
    return sceneProjection(std::numbers::pi_v<float> / 4.0f, kNearPlane);
}

float textFlowGrowth(int32_t local, int32_t appearMs) {
    const int32_t since = local - appearMs - 100;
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
    matrixRotationY(&rotation, s * 0.5f - 1.0f);
    matrixTranslation(&translation, static_cast<float>(index) * kTextFlowSpacing + w.xOffset, 0.0f,
                      w.zOffset);
    Matrix world;
    matrixMultiply(&scaled, scaling, rotation);
    matrixMultiply(&world, scaled, translation);
    return world;
}

EffectTextFlow::EffectTextFlow(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "TextFlow");
    for (int i = 0; i < kTextFlowWordCount; ++i) {
        const TextFlowWordEntry& entry = kTextFlowWords[i];
        words[i].mesh.reset((new MeshAsset)->load(entry.mesh));
        words[i].appearMs = entry.appearMs;
        words[i].xOffset = entry.xOffset;
        words[i].zOffset = entry.zOffset;
    }
    effect = effectFromPack("Scene.fx", EffectFailure::Fatal);
    camera = std::make_unique<CameraRecord>();
    eyePath = std::make_unique<CameraPath>(textFlowEyePath());
    targetPath = std::make_unique<CameraPath>(textFlowTargetPath());
    background = textureFromPack("bg2.png");
}

EffectTextFlow::~EffectTextFlow() {
    camera.reset();
    for (Word& w : words) w.mesh.reset();
    eyePath.reset();
    targetPath.reset();
}

void EffectTextFlow::render() {
    // No clear: the background covers the whole target and its technique leaves depth alone.
    drawScreenQuad(effect, background, "RenderNoLight", false);

    const int32_t local = textFlowLocalTime(PatternSync::instance()->time);
    const TextFlowCamera c = textFlowCamera(*eyePath, *targetPath, local);
    camera->eye = c.eye;
    camera->target = c.target;
    view = c.view;
    projection = textFlowProjection();
    effect->setMatrix("g_mProj", projection.data());

    for (int i = 0; i < kTextFlowWordCount; ++i) {
        Word& word = words[i];
        effect->setTechnique("RenderScene");
        // Words still to come are drawn too, at scale zero (nothing reaches the picture).
        world = textFlowWordWorld(i, textFlowGrowth(local, word.appearMs));
        effect->setVector("g_color", kWordColor);
        Matrix worldView;
        lv::math::matrixMultiply(&worldView, world, view);
        effect->setMatrix("g_mWorldView", worldView.data());

        const uint32_t passes = effect->begin(0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->beginPass(pass);
            for (uint32_t subset = 0; subset < word.mesh->materialCount; ++subset)
                word.mesh->drawSubset(subset);
            effect->endPass();
        }
        effect->end();
    }
}
