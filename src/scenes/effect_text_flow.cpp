/*
 * Draws a background and then the words, each as a mesh of its own in a shared colour. The show
 * time is first turned into the scene's local time, which drives both the camera on its two paths
 * and the growth of each word. The camera is set once per frame, and the loop then changes only
 * what differs from word to word.
 */
#include "scenes/effect_text_flow.h"

#include <cmath>
#include <numbers>

#include "audio/pattern_sync.h"
#include "motion/projection.h"
#include "platform/fx/effect.h"
#include "render/mesh_passes.h"
#include "render/screen_quad.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kWordColor{1.0f, 190.0f / 255.0f, 50.0f / 255.0f, 1.0f};

}  // namespace

EffectTextFlow::EffectTextFlow(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "TextFlow");
    for (int i = 0; i < kTextFlowWordCount; ++i) {
        // The index ties a word to its table entry, and render() uses the same index to place it,
        // so the order of the table matters.
        const TextFlowWordEntry& entry = kTextFlowWords[i];
        words[i].mesh.reset((new MeshAsset)->load(entry.mesh));
        words[i].appearMs = entry.appearMs;
        words[i].xOffset = entry.xOffset;
        words[i].zOffset = entry.zOffset;
    }
    effect = effectFromPack(TextFlowEntries::effect, EffectFailure::Fatal);
    eyePath = std::make_unique<CameraPath>(textFlowEyePath());
    targetPath = std::make_unique<CameraPath>(textFlowTargetPath());
    background = textureFromPack(TextFlowEntries::background);
}

EffectTextFlow::~EffectTextFlow() {
    for (Word& w : words) w.mesh.reset();
    eyePath.reset();
    targetPath.reset();
}

void EffectTextFlow::render() {
    // No clear: the background covers the whole target and its technique leaves depth alone.
    drawScreenQuad(effect, background, "RenderNoLight", false);

    // With the local clock starting at 108500 ms, show time 110000 gives 1500.
    const int32_t local = textFlowLocalTime(PatternSync::instance()->time);
    const TextFlowCamera c = textFlowCamera(*eyePath, *targetPath, local);
    camera.update(c.eye, c.target, c.view, textFlowProjection());
    // One projection serves all the words, so it is sent once, outside the loop.
    camera.setProjection(*effect);

    for (int i = 0; i < kTextFlowWordCount; ++i) {
        Word& word = words[i];
        effect->setTechnique("RenderScene");
        // Words still to come are drawn too, at scale zero (nothing reaches the picture).
        world = textFlowWordWorld(i, textFlowGrowth(local, word.appearMs));
        effect->setVector("g_color", kWordColor);
        // Has to follow the new world matrix and come before the passes, or the word would be
        // drawn with the matrix of the one before it.
        camera.setWorldView(*effect, world);

        drawMeshPasses(*effect, *word.mesh);
    }
}
