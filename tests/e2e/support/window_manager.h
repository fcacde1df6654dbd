// Openbox as the window manager of a test's private Xvfb.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "child.h"
#include "xvfb.h"

namespace e2e {

// Starts openbox on `display` in `manager`; true once it answers as the window manager (wmctrl
// -m), false after `limit`. On a busy machine openbox now and then fails to open a display Xvfb
// has just announced and ends at once ("Failed to open the display from the DISPLAY
// environment variable"); it is then started again.
inline bool startOpenbox(Child& manager, const std::string& display, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (!manager.running())
            manager.start({"openbox", "--sm-disable"}, "", display);
        if (lv::e2e::run("DISPLAY=" + display + " wmctrl -m >/dev/null 2>&1 && echo up") == "up\n")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace e2e
