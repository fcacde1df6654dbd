// The show's start-up sequence (after the window and the device exist) and its shutdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

class ResourcePack;
// The pictures and meshes the start-up sequence asks for, in its order: the loading screen's
// (when it is shown), each scene row's entries, the logos.
std::vector<std::string> startupEntryOrder(bool loadingScreen);
// Starts decoding the pack's pictures and meshes ahead in that order (startPredecoding): what
// the show hands the pack's prefetch to run as soon as the pack is read. The second is for a
// start-up without the loading screen (show_bench's), whose pictures would only hold up the
// first scene's.
void predecodeInStartupOrder(const ResourcePack& pack);
void predecodeInStartupOrderWithoutLoadingScreen(const ResourcePack& pack);
