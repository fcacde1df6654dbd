// GL contexts on SDL windows.
#include "platform/gpu/gl_context.h"

#include "platform/gpu/device.h"

#include <SDL.h>

namespace lv::gpu::gl {
namespace {

// Puts an OpenGL context on an existing SDL window, trying 4.5 core and then 3.3 core, and wraps
// it so that it is released on destruction. The window itself is borrowed: it must outlive the
// context, since swapping, sizing and unbinding all go through it. Failures give nullptr and,
// where the caller passed a string, the reason.
class WindowContext final : public Context {
public:
    WindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowContext() override {
        if (SDL_GL_GetCurrentContext() == context_) {
            SDL_GL_MakeCurrent(window_, nullptr);
        }
        SDL_GL_DeleteContext(context_);
    }
    bool makeCurrent() override {
        if (SDL_GL_GetCurrentContext() == context_) {
            return true;
        }
        return SDL_GL_MakeCurrent(window_, context_) == 0;
    }
    void swap() override { SDL_GL_SwapWindow(window_); }
    // The drawable size is in pixels, which on a high-density display can exceed the window's size
    // in screen units.
    void drawableSize(int* width, int* height) override {
        SDL_GL_GetDrawableSize(window_, width, height);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

std::unique_ptr<Context> createWindowContext(void* sdlWindow, bool vsync, std::string* error) {
    lv::gpu::fitDriverThreadsToLimit();
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window) {
        if (error) {
            *error = "no SDL window";
        }
        return nullptr;
    }
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        if (error) {
            *error = "the window was not created for OpenGL (SDL_WINDOW_OPENGL)";
        }
        return nullptr;
    }
    // The window's own framebuffer only receives the finished picture (present copies the
    // off-screen back buffer into it), so it needs no depth buffer.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const int versions[][2] = {{4, 5}, {3, 3}};
    for (const auto& version : versions) {
        // SDL reads these attributes when it creates the context, so each attempt sets its version
        // before calling SDL_GL_CreateContext.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version[0]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, version[1]);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            continue;
        }
        // Owned from here on, so a failed makeCurrent deletes the context on return; that failure
        // ends the search instead of trying 3.3.
        auto result = std::make_unique<WindowContext>(window, context);
        if (!result->makeCurrent()) {
            if (error) {
                *error = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
            }
            return nullptr;
        }
        // Where the display offers no swap control (Xvfb) presentation simply runs unsynchronised.
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        return result;
    }
    if (error) {
        *error =
            std::string("SDL_GL_CreateContext(OpenGL 3.3 core or later) failed: ") + SDL_GetError();
    }
    return nullptr;
}

}  // namespace lv::gpu::gl
