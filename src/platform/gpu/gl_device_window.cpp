// Devices on the show's window: an SDL GL context, full screen in the chosen mode when asked.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_context.h"
#include "platform/gpu/gl_device_impl.h"
#include "platform/os/window.h"

namespace lv::gpu {
namespace {

// Switches the window to full screen in the mode closest to width x height at refreshRate Hz
// (0 = the desktop's rate). false with the reason on failure.
bool enterFullscreen(SDL_Window* window, const WindowDeviceParams& params, std::string* error) {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(display, &desktop);
    SDL_DisplayMode wanted{};
    wanted.w = params.width;
    wanted.h = params.height;
    wanted.refresh_rate = params.refreshRate > 0 ? params.refreshRate : desktop.refresh_rate;
    SDL_DisplayMode mode{};
    if (!SDL_GetClosestDisplayMode(display, &wanted, &mode)) {
        if (error) {
            *error = "no display mode near " + std::to_string(params.width) + " x " +
                     std::to_string(params.height) + ": " + SDL_GetError();
        }
        return false;
    }
    // The window takes the mode's size and the display's corner too, so that a window system
    // that neither resizes nor moves full-screen windows by itself (no window manager) still
    // shows the whole picture: the window was placed for its frame, which nobody draws there.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
    }
    SDL_SetWindowSize(window, mode.w, mode.h);
    if (SDL_SetWindowDisplayMode(window, &mode) != 0 ||
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
        if (error) {
            *error = std::string("full screen failed: ") + SDL_GetError();
        }
        return false;
    }
    return true;
}

}  // namespace

PixelRect presentationRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        return PixelRect{0, 0, std::max(0, targetWidth), std::max(0, targetHeight)};
    }
    const int64_t sw = sourceWidth;
    const int64_t sh = sourceHeight;
    int64_t width = targetWidth;
    int64_t height = targetHeight;
    // Products instead of ratios, so that equal aspects compare equal.
    if (width * sh <= height * sw) {
        height = (width * sh + sw / 2) / sw;  // the width decides: bars above and below
    } else {
        width = (height * sw + sh / 2) / sh;  // the height decides: bars left and right
    }
    return PixelRect{static_cast<int>((targetWidth - width) / 2),
                     static_cast<int>((targetHeight - height) / 2), static_cast<int>(width),
                     static_cast<int>(height)};
}

std::unique_ptr<Device> Device::createForWindow(os::Window& window,
                                                const WindowDeviceParams& params,
                                                std::string* error) {
    auto* sdlWindow = static_cast<SDL_Window*>(os::nativeWindowHandle(&window));
    if (!sdlWindow) {
        if (error) {
            *error = "the window has no SDL window";
        }
        return nullptr;
    }
    if (params.fullscreen && !enterFullscreen(sdlWindow, params, error)) {
        return nullptr;
    }
    auto context = gl::createWindowContext(sdlWindow, true, error);
    if (!context) {
        return nullptr;
    }
    // The chosen mode's size, full screen or not: a window that opened smaller, or that the
    // viewer resizes, shows the picture scaled (present). Without a size, the client area's.
    int width = params.width;
    int height = params.height;
    if (width <= 0 || height <= 0) {
        context->drawableSize(&width, &height);
    }
    return gl::makeDevice(std::move(context), width, height, error);
}

}  // namespace lv::gpu
