// The show's main window: its class, its placement and its window procedure.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

constexpr const char* kWindowClassName = "quorvell";
constexpr const char* kWindowTitle = "Lumenvale - quorvell 2oo9";
constexpr uint32_t kMainWindowStyle = lv::os::StyleCaption | lv::os::StyleSysMenu;  // 0x00C80000

// Outer rectangle of the main window, pixels.
struct WindowPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Centres the client area on the desktop (signed, truncating halves) and gives the outer size
// that holds a client of width x height.
WindowPlacement placeMainWindow(int32_t width, int32_t height, lv::os::Size desktop);

// The client size for a window of width x height that must fit, frame and all, into `usable`
// (the desktop less its panels): the size itself when it fits, else the largest with the same
// aspect that does. An empty `usable` (no display) leaves the size as it is.
lv::os::Size fitMainWindowClient(int32_t width, int32_t height, const lv::os::Rect& usable);

// Moves an outer rectangle of width x height at (x, y) inside `usable` where it pokes out
// (the top-left corner wins when it cannot fit).
WindowPlacement keepInside(const WindowPlacement& place, const lv::os::Rect& usable);

// Escape quits, "m" toggles the music's mute, destroying the window quits.
intptr_t mainWindowProcedure(lv::os::Window* window, uint32_t message, uint64_t wParam,
                             int64_t lParam);

// Registers the class "quorvell" with mainWindowProcedure.
bool registerMainWindowClass();
// Places and creates the (hidden, resizable) main window for a client of width x height. A
// window (not full screen) too large for the desktop's usable area opens smaller, with the
// same aspect, and says so on standard error; the picture is still rendered at width x height.
lv::os::Window* createMainWindow(int32_t width, int32_t height, bool fullscreen);
