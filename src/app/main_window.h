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

// Escape quits, "m" toggles the music's mute, destroying the window quits.
intptr_t mainWindowProcedure(lv::os::Window* window, uint32_t message, uint64_t wParam,
                             int64_t lParam);

// Registers the class "quorvell" with mainWindowProcedure.
bool registerMainWindowClass();
// Places and creates the (hidden) main window for a client of width x height.
lv::os::Window* createMainWindow(int32_t width, int32_t height);
