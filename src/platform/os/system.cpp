#include "platform/os/system.h"

#include "platform/os/quiet_stderr.h"
#include "platform/os/window.h"

#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace lv::os {

namespace {

// SDL can only show a message box where it can reach a display server. A box that cannot be
// shown must never leave the process waiting for a viewer who is not there.
bool displayReachable() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named =
        (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    if (!named) {
        return false;
    }
    // A display variable can name a server that is gone, or one the video library cannot
    // start on: only the windows' own start of the video counts (window.h).
    return initVideo();
}

uint32_t steadyMilliseconds() {
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    // Truncating to 32 bits gives the wrap at 2^32 ms that callers expect of this timer.
    return static_cast<uint32_t>(duration_cast<milliseconds>(since).count());
}

std::atomic<uint32_t (*)()> timeSource{nullptr};
void (*repaintWindow)() = nullptr;

// Characters a line of the box can hold within the screen: SDL's box grows as wide as its
// longest line, and its font's characters are at most this wide on average (a generous figure,
// so that a line of wide letters still fits).
constexpr int kBoxCharacterPixels = 9;
constexpr int kBoxMarginPixels = 80;  // the box's frame and padding on both sides, and a little
constexpr size_t kBoxMinColumns = 40;

size_t messageBoxColumns() {
    const bool ours = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (ours) {
        const QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return 0;
    }
    SDL_DisplayMode mode{};
    const int width = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
    if (ours)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (width <= 0)
        return 0;
    return std::max(kBoxMinColumns, static_cast<size_t>(std::max(0, width - kBoxMarginPixels) /
                                                        kBoxCharacterPixels));
}

}  // namespace

int messageBox(const std::string& text, const std::string& caption, uint32_t flags,
               std::string_view details) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (!details.empty()) {
        std::fprintf(stderr, "%.*s%s", static_cast<int>(details.size()), details.data(),
                     details.back() == '\n' ? "" : "\n");
    }
    std::fflush(stderr);
    if (displayReachable()) {
        const Uint32 sdlFlags =
            (flags & MessageBoxIconError) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // A failure to show the box is not an error of the caller: the text is already on stderr.
        SDL_ShowSimpleMessageBox(sdlFlags, caption.c_str(),
                                 wrapMessageText(text, messageBoxColumns()).c_str(), nullptr);
        // The window system has asked the window behind to repaint what the box covered.
        SDL_PumpEvents();
        if (repaintWindow != nullptr) {
            repaintWindow();
        }
    }
    return 1;
}

void setRepaint(void (*repaint)()) {
    repaintWindow = repaint;
}

std::string wrapMessageText(std::string_view text, size_t columns) {
    if (columns == 0)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / columns + 1);
    while (true) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        while (line.size() > columns) {
            // The break nearest the limit: a space (dropped), else just after a separator.
            size_t cut = line.rfind(' ', columns);
            size_t next = cut + 1;
            if (cut == std::string_view::npos || cut == 0) {
                cut = line.find_last_of("/\\,", columns - 1);
                if (cut == std::string_view::npos || cut == 0)
                    cut = columns;
                else
                    cut += 1;
                next = cut;
            }
            out.append(line.substr(0, cut));
            out += '\n';
            line.remove_prefix(next);
        }
        out.append(line);
        if (newline == std::string_view::npos)
            return out;
        out += '\n';
        text.remove_prefix(newline + 1);
    }
}

uint32_t timeGetTime() {
    uint32_t (*source)() = timeSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : steadyMilliseconds();
}

void setTimeSource(uint32_t (*source)()) {
    timeSource.store(source, std::memory_order_release);
}

void sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string currentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (error) {
        return std::string();
    }
    std::string text = path.string();
    // current_path never ends in a separator except for the root itself, which stays "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

unsigned usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        const int count = CPU_COUNT(&cores);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string executableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path()) {
        return std::string();
    }
    return exe.parent_path().string();
}

std::string picturesDirectoryFrom(const std::string& userDirs, const std::string& home) {
    std::istringstream lines(userDirs);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        const std::string key = "XDG_PICTURES_DIR=";
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.pop_back();
        }
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            continue;
        }
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;  // only absolute paths and $HOME/... are valid there
        }
        found = value;  // a later line overrides an earlier one, as in a shell
    }
    return found;
}

std::string picturesDirectory() {
    const char* homeVariable = std::getenv("HOME");
    const std::string home = homeVariable != nullptr ? homeVariable : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = config != nullptr && config[0] == '/' ? std::string(config) : "";
    if (folder.empty()) {
        if (home.empty()) {
            return std::string();
        }
        folder = home + "/.config";
    }
    std::ifstream file(folder + "/user-dirs.dirs");
    if (!file) {
        return std::string();
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string pictures = picturesDirectoryFrom(text.str(), home);
    while (pictures.size() > 1 && pictures.back() == '/') {
        pictures.pop_back();
    }
    std::error_code error;
    // A folder set to the home folder itself means "no such folder" to the XDG tools.
    if (pictures.empty() || pictures == home || !std::filesystem::is_directory(pictures, error)) {
        return std::string();
    }
    return pictures;
}

}  // namespace lv::os
