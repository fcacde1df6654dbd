// platform/gpu (private to the GL modules, gpu and fx): the checked-call helper.
//
// LV_GL(call) runs a GL call; in builds with checks (platform/gpu/checks.h) it then asks GL for
// an error and, when there is one, stops with the error, the failing call, its file and line.
// Release builds run the call alone.
//
// Calls whose failure is a result for the caller (making a texture the driver cannot hold) are
// made without it and test glGetError themselves.
#pragma once

#include <epoxy/gl.h>

#include "platform/gpu/checks.h"

namespace lv::gpu::gl {

// Stops with "GL error 0x.... (<name>) in <call> (<file>:<line>)" when GL has an error.
void checkGlError(const char* call, const char* file, int line);

}  // namespace lv::gpu::gl

#ifdef LV_CHECKS
#define LV_GL(call)                                             \
    do {                                                        \
        call;                                                   \
        ::lv::gpu::gl::checkGlError(#call, __FILE__, __LINE__); \
    } while (false)
#else
#define LV_GL(call) call
#endif
