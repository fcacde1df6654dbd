#include "platform/os/system.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    // A display variable can name a server that is gone; only a working video init counts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // SDL's offscreen fallback is no display anybody could see or dismiss a box on.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                      std::strcmp(driver, "dummy") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

uint32_t steadyMilliseconds() {
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    // Truncating to 32 bits gives the wrap at 2^32 ms that callers expect of this timer.
    return static_cast<uint32_t>(duration_cast<milliseconds>(since).count());
}

std::atomic<uint32_t (*)()> timeSource{nullptr};

}  // namespace

int messageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (displayReachable()) {
        const Uint32 sdlFlags =
            (flags & MessageBoxIconError) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        // A failure to show the box is not an error of the caller: the text is already on stderr.
        SDL_ShowSimpleMessageBox(sdlFlags, caption.c_str(), text.c_str(), nullptr);
    }
    return 1;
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

}  // namespace lv::os
