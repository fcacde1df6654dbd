// The show's start-up sequence (after the window and the device exist) and its shutdown.
#pragma once

struct StartupOptions {
    bool loadingScreen = true;  // the capture tool may skip it
    bool music = true;          // load and start the track through the MusicPlayer
};

// Loading screen, assembleShow, music load, the last loading step, play.
void runStartupSequence(const StartupOptions& options = {});
// PostProcessor, MusicPlayer, PatternSync, scenes with the EffectList, ResourcePack, device.
void runShutdown();
