// The text flow's motion and layout: pure functions of the show's local time.
#pragma once

#include <cstdint>

#include "motion/camera_path.h"
#include "platform/math/math3d.h"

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
