// platform/os internal: SDL key codes to the virtual key codes of window.h.
#pragma once

#include <cstdint>

namespace lv::os {

// 0 for keys the show's messages do not name.
uint32_t virtualKeyFromSdl(int32_t sdlKeycode);

}  // namespace lv::os
