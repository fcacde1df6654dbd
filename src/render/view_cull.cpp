#include "render/view_cull.h"

#include <algorithm>

using lv::math::Matrix;
using lv::math::Vec3;
using lv::math::Vec4;

bool boxOutsideView(const Vec3& min, const Vec3& max, const Matrix& worldViewProj) {
    // One part in a thousand of the box's size on every side: far above the rounding of the
    // device's two-step transform (world-view, then projection), far below a visible gap.
    const float margin = 1e-3f * std::max({max.x - min.x, max.y - min.y, max.z - min.z, 1e-3f});
    const Vec3 lo{min.x - margin, min.y - margin, min.z - margin};
    const Vec3 hi{max.x + margin, max.y + margin, max.z + margin};
    // Bits of the sides each corner lies beyond: x < -w, x > w, y < -w, y > w. The box is
    // outside when all eight corners share one.
    unsigned shared = 0xF;
    for (int corner = 0; corner < 8 && shared != 0; ++corner) {
        const Vec3 p{(corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y,
                     (corner & 4) != 0 ? hi.z : lo.z};
        Vec4 clip;
        lv::math::vec3Transform(&clip, p, worldViewProj);
        const unsigned beyond = (clip.x < -clip.w ? 1u : 0u) | (clip.x > clip.w ? 2u : 0u) |
                                (clip.y < -clip.w ? 4u : 0u) | (clip.y > clip.w ? 8u : 0u);
        shared &= beyond;
    }
    return shared != 0;
}
