// "TextFlow": a line of twenty words that pop up one after another along the X axis in front of
// a textured background while the camera flies along the line on two keyframed paths, swaying.
// Everything is a function of the scene's local time, which counts from show time 108500 ms.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math3d.h"
#include "render/camera_path.h"
#include "render/camera_record.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

constexpr int kTextFlowWordCount = 20;
constexpr uint32_t kTextFlowStartMs = 108500;  // show time of local time 0
constexpr uint32_t kTextFlowPathEndMs = 6000;  // local time from which both paths rest
constexpr float kTextFlowSpacing = 5.5f;       // between words along X
constexpr float kTextFlowFullScale = 2.2f;

// One word of the line: its mesh, when it appears (ms of local time) and where it stands.
struct TextFlowWordEntry {
    const char* mesh;
    int32_t appearMs;
    float xOffset;
    float zOffset;
};
extern const TextFlowWordEntry kTextFlowWords[kTextFlowWordCount];

// Local time (ms) of show time `now`: now - 108500 as a signed value, never below 0.
int32_t textFlowLocalTime(uint32_t now);

// The two camera paths, built from their five keys.
CameraPath textFlowEyePath();
CameraPath textFlowTargetPath();

struct TextFlowCamera {
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
};
// The camera at `local` ms, evaluating the two paths (which keep the evaluated position).
TextFlowCamera textFlowCamera(CameraPath& eyePath, CameraPath& targetPath, int32_t local);
lv::math::Matrix textFlowProjection();

// The growth of a word that appears at `appearMs`: 0 until 100 ms after it, then linear to
// 2.2 over 220 ms.
float textFlowGrowth(int32_t local, int32_t appearMs);
// A word's world matrix at growth s: scaled by s, turned about Y by s * 0.5 - 1 rad, standing
// at index * 5.5 + x offset along X and its z offset.
lv::math::Matrix textFlowWordWorld(int index, float s);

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

    lv::math::Matrix projection;
    lv::math::Matrix view;
    lv::math::Matrix world;
    std::unique_ptr<CameraRecord> camera;
    std::unique_ptr<CameraPath> eyePath;
    std::unique_ptr<CameraPath> targetPath;
    lv::fx::Effect* effect = nullptr;
    Word words[kTextFlowWordCount];
    lv::gpu::Texture* background = nullptr;
};
