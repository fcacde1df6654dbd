// platform/gpu: the misuse checks of the graphics and effect layers.
//
// In builds with LV_CHECKS (the debug and asan presets) a call the layers cannot honour - a
// parameter or technique the effect does not have, a draw with no vertex stream, an upload to a
// level the texture does not have, an unlock without a lock, a GL error -
// stops the process with a message naming the effect, the parameter or the call, so that a test
// that does it fails where it happens. Without LV_CHECKS (release) the same calls keep their
// quiet refusals: a false result, or nothing drawn.
#pragma once

#include <string>

namespace lv::gpu {

#ifdef LV_CHECKS
inline constexpr bool kChecks = true;
#else
inline constexpr bool kChecks = false;
#endif

// Writes "lumenvale check failed: <message>" to standard error and aborts.
[[noreturn]] void checkFailed(const std::string& message);

}  // namespace lv::gpu
