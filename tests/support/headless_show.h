// The show brought up without a window for a test: the pack the build wrote as the base
// directory, a headless device of the asked size, and (for a whole show) the start-up sequence.
// A device that cannot be made fails the calling test and gives false.
#pragma once

#include "show/startup.h"

namespace lv::test {

// Base directory = the build tree (where the build writes lumenvale.salad), then the device.
bool makeHeadlessDevice(int width, int height);

// No music in the settings, makeHeadlessDevice, then runStartupSequence(options).
bool startHeadlessShow(int width, int height,
                       StartupOptions options = {.loadingScreen = false, .music = false});

}  // namespace lv::test
