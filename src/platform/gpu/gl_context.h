// platform/gpu (private): the GL context behind a device, on an SDL window or on EGL with no
// surface at all. The device and every object it creates share the context, so an object that
// outlives its device can still free its GL names; the context goes when the last of them does.
#pragma once

#include <memory>
#include <string>

namespace lv::gpu::gl {

class Context {
public:
    virtual ~Context() = default;
    // Makes the context current on this thread; a no-op when it already is.
    virtual bool makeCurrent() = 0;
    // Shows the default framebuffer (window contexts); nothing for headless ones.
    virtual void swap() = 0;
    // Size in pixels of the default framebuffer; 0 x 0 when there is none.
    virtual void drawableSize(int* width, int* height) = 0;
};

// Creates a GL context with no surface (EGL_PLATFORM_SURFACELESS_MESA) and makes it current.
std::unique_ptr<Context> createSurfacelessContext(std::string* error);

// Creates a GL context on an SDL window (an SDL_Window*) and makes it current. `vsync` asks for
// swaps synchronised with the display where the driver offers it.
std::unique_ptr<Context> createWindowContext(void* sdlWindow, bool vsync, std::string* error);

// After a context is current: true when it is GL 4.5, or 3.3 with ARB_clip_control; otherwise
// false with the reason.
bool contextIsUsable(std::string* error);

}  // namespace lv::gpu::gl
