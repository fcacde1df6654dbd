// platform/gpu: what the other platform modules (fx, mesh, image) need from the GL device.
// Not for the show's code: it exposes GL object names.
#pragma once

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

}  // namespace lv::gpu::gl
