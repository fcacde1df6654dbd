// The show's start-up sequence (after the window and the device exist) and its shutdown.
#pragma once

#include <cstdint>
#include <optional>

#include "audio/pattern_sync.h"

struct StartupOptions {
    bool loadingScreen = true;  // the capture tool may skip it
    bool music = true;          // load and start the track through the MusicPlayer
};

// Loading screen, assembleShow, music load, the last loading step, play. `start` is where the
// show begins (the show's --start): the track plays from there, and a row the order's pattern
// does not have ends the process with its reason and code 2. Returns the show time the show
// begins at, ms (0 without a start position).
uint32_t runStartupSequence(const StartupOptions& options = {},
                            std::optional<SongPosition> start = std::nullopt);
// PostProcessor, MusicPlayer, PatternSync, scenes with the EffectList, ResourcePack, device.
void runShutdown();
