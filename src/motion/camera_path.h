// A keyframed uniform Catmull-Rom path of 3D points over time, resting on its last point from
// its duration on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/math3d.h"

class CameraPath {
public:
    CameraPath(uint32_t duration, uint32_t keyCount);

    void setKey(uint32_t index, uint32_t time, float x, float y, float z);
    void evaluate(uint32_t t);

    uint32_t keyCount;                   // at least 1
    uint32_t duration;                   // ms from which the path rests on its last point
    std::vector<lv::math::Vec3> points;  // key points
    std::vector<uint32_t> times;         // key times in ms, non-decreasing
    lv::math::Vec3 position;             // result of the latest evaluate
};

// One key of a scene's camera flight: where the eye and the point it looks at are at `time`.
struct CameraKey {
    uint32_t time;  // ms from the path's start
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
};
enum class CameraPathOf { Eye, Target };

// The path of the keys' eyes or of their targets, resting from `duration` on.
CameraPath cameraPathFromKeys(uint32_t duration, std::span<const CameraKey> keys,
                              CameraPathOf which);
