// The show's command line. With no arguments the show starts as it always has: the setup
// dialog first, the pack found by the search (resources/resource_pack.h).
//
// Any of --mode, --windowed, --fullscreen, --no-music and --start skips the dialog; what they
// do not say takes its default: the desktop's size, full screen, music on, from the start.
// --pack, --loop and --display only name the pack, the loop and the monitor and leave the
// dialog in place. --opt=value is --opt value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/version.h"
#include "platform/os/window.h"
#include "show/start_position.h"

using DisplaySize = lv::os::Size;  // pixels

// The sizes --mode accepts, pixels.
constexpr int32_t kMinModeSide = 16;
constexpr int32_t kMaxModeSide = 16384;
// The monitors --display accepts before the window system is asked how many there are.
constexpr int32_t kMaxDisplayIndex = 63;

struct CommandLine {
    bool help = false;
    bool version = false;
    bool windowed = false;
    bool fullscreen = false;
    bool noMusic = false;
    bool loop = false;    // start again at the end instead of quitting
    int32_t display = 0;  // the monitor the show and the dialog use
    std::optional<DisplaySize> mode;
    std::string packFile;  // empty = search
    std::optional<SongPosition> start;

    // Whether the choices come from here instead of the setup dialog.
    bool skipsDialog() const;
};

// Parses argv[1..]. false with a one-line reason in `error` (no trailing newline).
bool parseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

// The settings a dialog-less start uses: the line's choices, the defaults for the rest. A
// desktop of unknown size (0 x 0) leaves the record's own default size.
DemoSettings settingsFromCommandLine(const CommandLine& line, DisplaySize desktop);

// --help's text.
const char* commandLineUsage();
