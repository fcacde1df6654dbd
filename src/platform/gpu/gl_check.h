// platform/gpu (private): the checked-call helper of the GL code.
//
// LV_GL(call) runs a GL call; in debug builds it then asks GL for an error and, when there is
// one, writes the failing call, its file and line to standard error. Release builds run the
// call alone. It reports and does not stop: the caller decides what a failure means.
#pragma once

#include <epoxy/gl.h>

namespace lv::gpu::gl {

// Writes "GL error 0x.... in <call> (<file>:<line>)" to standard error when GL has an error.
void reportGlError(const char* call, const char* file, int line);

}  // namespace lv::gpu::gl

#ifdef NDEBUG
#define LV_GL(call) call
#else
#define LV_GL(call)                                              \
    do {                                                         \
        call;                                                    \
        ::lv::gpu::gl::reportGlError(#call, __FILE__, __LINE__); \
    } while (false)
#endif
