// The viewer's choices and the process-wide values fixed at entry.
#pragma once

#include <cstdint>
#include <string>

struct DemoSettings {
    int32_t width = 800;      // pixels
    int32_t height = 600;     // pixels
    int32_t refreshRate = 0;  // Hz, full screen only; 0 = the display's default
    bool fullscreen = false;
    bool music = true;
};

// One process-wide record, written by the setup dialog and read from then on.
extern DemoSettings demoSettings;

// The working directory at start-up followed by one separator; the pack is read from here.
extern std::string baseDirectory;

// The working directory with one '/' appended unless it already ends in '/' or '\\'.
std::string makeBaseDirectory(const std::string& currentDirectory);
