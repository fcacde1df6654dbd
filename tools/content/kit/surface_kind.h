// How a mesh tells its effect what kind of surface a face is: the integer part of the texture
// coordinate v is the kind (0, 1, 2, ...), its fractional part the surface's own v. Effects
// read it with fx_surfaceKind / fx_surfaceLocal from assets/effects/include/surface_kind.glsl.
//
// A local v is kept below 1 (at most kLocalMax) so that its kind never rounds up into the next.
#pragma once

#include <algorithm>

namespace kit {

constexpr float kLocalMax = 0.999f;

// The v a vertex of surface `kind` carries for its own coordinate `local` (0..1, clamped).
inline float surfaceV(int kind, float local) {
    return static_cast<float>(kind) + std::clamp(local, 0.0f, kLocalMax);
}

}  // namespace kit
