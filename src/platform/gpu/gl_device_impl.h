// platform/gpu (private): building a device around a GL context that is already current.
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_context.h"

namespace lv::gpu::gl {

// The device over `context` (current on this thread) with a back buffer of width x height.
// nullptr with the reason when the context is too old or the back buffer cannot be made.
std::unique_ptr<Device> makeDevice(std::unique_ptr<Context> context, int width, int height,
                                   std::string* error);

}  // namespace lv::gpu::gl
