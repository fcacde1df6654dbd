// platform/gpu: what the effect module (and GL tests) need from the GL device.
// Not for the show's code: it exposes GL object names.
#pragma once

#include <vector>

#include "platform/gpu/device.h"

namespace lv::gpu::gl {

// The GL texture object of a texture made by a gpu::Device (GL_TEXTURE_2D).
unsigned textureName(const Texture* texture);
// Size in pixels of the device's current render target 0.
void currentTargetSize(const Device& device, int* width, int* height);
// Makes the device's GL context current on this thread (a no-op when it already is).
void makeCurrent(Device& device);
// Binds `program` for the device's draws, unless it is bound already. The device keeps track
// of the bound program, so every glUseProgram of the layers goes through here.
void useProgram(Device& device, unsigned program);
// The program bound through useProgram (0 before the first).
unsigned boundProgram(const Device& device);
// Level 0 of a texture as RGBA floats, top row first (width x height x 4; RGBA8 levels read as
// 0..1). For tests and tools that check what a pass wrote into a render target.
std::vector<float> readTextureLevel0(const Texture* texture);

}  // namespace lv::gpu::gl
