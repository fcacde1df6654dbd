// platform/os: window classes, windows and the message queue, over SDL2.
// (Full interface: see the comments of each declaration.)
#pragma once

#include <cstdint>
#include <string>

namespace lv::os {

class Window;

// What other platform modules need of a window: the SDL window behind it (an SDL_Window*).
void* nativeWindowHandle(Window* window);

}  // namespace lv::os
