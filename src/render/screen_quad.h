// Textured screen-space quads through an effect technique, the texture bound to "g_txScene".
#pragma once

#include <cstdint>

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

struct ScreenVertex {
    float x, y, z, rhw;  // render-target pixels (pre-transformed)
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 24);

struct ScreenRect {
    int32_t left, top, right, bottom;  // pixel edges
};

// The 16:9 picture area of a back buffer of width x height: letterboxed (centred, bands above
// and below, or pillarboxed on screens wider than 16:9) or not (the chain target's own area).
ScreenRect screenQuadRect(int32_t width, int32_t height, bool letterbox);

void drawScreenQuad(lv::fx::Effect* effect, lv::gpu::Texture* texture, const char* technique,
                    bool letterbox);
void drawScreenRect(lv::fx::Effect* effect, lv::gpu::Texture* texture, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, float uLeft, float uRight, float vTop,
                    float vBottom);
