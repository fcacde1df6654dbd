#include "motion/camera_path.h"

CameraPath::CameraPath(uint32_t duration, uint32_t keyCount)
    : keyCount(keyCount), duration(duration), points(keyCount), times(keyCount, 0u) {}

void CameraPath::setKey(uint32_t index, uint32_t time, float x, float y, float z) {
    times[index] = time;
    points[index] = lv::math::Vec3{x, y, z};
}

void CameraPath::evaluate(uint32_t t) {
    // A path without keys has nothing to rest on; the scenes never build one, so it keeps its
    // previous position rather than reading past the arrays.
    if (keyCount == 0)
        return;
    const uint32_t last = keyCount - 1;

    // The segment starting at the last key time not after t; a time equal to a key time belongs
    // to the segment that starts there (s = 0 lands on that key).
    uint32_t seg = last;
    for (uint32_t i = 1; i <= last; ++i) {
        if (t < times[i]) {
            seg = i - 1;
            break;
        }
    }
    if (t >= duration || seg == last) {
        position = points[last];
        return;
    }

    // At the ends the missing neighbour is the end point itself.
    const uint32_t i0 = seg == 0 ? 0 : seg - 1;
    const uint32_t i1 = seg;
    const uint32_t i2 = seg + 1;
    const uint32_t i3 = seg + 2 > last ? last : seg + 2;

    // Both differences are non-negative by the segment search, so unsigned 32-bit arithmetic is
    // exact even for times near 2^32. A t before the first key makes the remaining time longer
    // than the segment, hence a negative s: the curve extended backwards past the first point.
    const double remaining = static_cast<double>(static_cast<uint32_t>(times[i2] - t));
    const double span = static_cast<double>(static_cast<uint32_t>(times[i2] - times[i1]));
    const float s = static_cast<float>(1.0 - remaining / span);

    lv::math::vec3CatmullRom(&position, points[i0], points[i1], points[i2], points[i3], s);
}

CameraPath cameraPathFromKeys(uint32_t duration, std::span<const CameraKey> keys,
                              CameraPathOf which) {
    CameraPath path(duration, static_cast<uint32_t>(keys.size()));
    for (uint32_t k = 0; k < keys.size(); ++k) {
        const lv::math::Vec3& p = which == CameraPathOf::Eye ? keys[k].eye : keys[k].target;
        path.setKey(k, keys[k].time, p.x, p.y, p.z);
    }
    return path;
}
