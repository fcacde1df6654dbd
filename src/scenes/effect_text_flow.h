// "TextFlow": a line of twenty words that pop up one after another along the X axis in front of
// a textured background while the camera flies along the line on two keyframed paths, swaying.
// Everything is a function of the scene's local time, which counts from show time 108500 ms.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/text_flow_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

class EffectTextFlow : public Effect {
public:
    EffectTextFlow(uint32_t startMs, uint32_t endMs);
    ~EffectTextFlow() override;
    void render() override;

    struct Word {
        std::unique_ptr<MeshAsset> mesh;
        int32_t appearMs = 0;
        float xOffset = 0.0f;
        float zOffset = 0.0f;
    };

    lv::math::Matrix world;
    SceneCamera camera;
    std::unique_ptr<CameraPath> eyePath;
    std::unique_ptr<CameraPath> targetPath;
    lv::fx::Effect* effect = nullptr;
    Word words[kTextFlowWordCount];
    lv::gpu::Texture* background = nullptr;
};
