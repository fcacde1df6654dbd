// platform/gpu: what the other platform modules (fx, mesh, image) need from the GL device.
// Not for the show's code: it exposes GL object names.
#pragma once

#include <vector>

#include "platform/gpu/device.h"

namespace lv::gpu::gl {

// The GL texture object of a texture made by a gpu::Device (GL_TEXTURE_2D).
unsigned textureName(const Texture* texture);
// Size in pixels of the device's current render target 0.
void currentTargetSize(const Device& device, int* width, int* height);
// Called by code that bound its own vertex array or buffers (the mesh module), so the device
// binds its own again before its next draw.
void invalidateVertexState(Device& device);
// Makes the device's GL context current on this thread (a no-op when it already is).
void makeCurrent(Device& device);
// Level 0 of a texture as RGBA floats, top row first (width x height x 4; RGBA8 levels read as
// 0..1). For tests and tools that check what a pass wrote into a render target.
std::vector<float> readTextureLevel0(const Texture* texture);

}  // namespace lv::gpu::gl
