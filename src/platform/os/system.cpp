#include "platform/os/system.h"

#include "platform/os/window.h"

#include <SDL.h>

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

}  // namespace

int messageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (displayReachable()) {
        const Uint32 sdlFlags =
            (flags & MessageBoxIconError) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // A failure to show the box is not an error of the caller: the text is already on stderr.
        SDL_ShowSimpleMessageBox(sdlFlags, caption.c_str(), text.c_str(), nullptr);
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
