// Headless GL contexts: EGL on Mesa's surfaceless platform, no display and no window needed.
#include "platform/gpu/gl_context.h"

#include "platform/gpu/device.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace lv::gpu::gl {
namespace {

// Creates an OpenGL context that needs no display by walking EGL's setup in its required order:
// platform display, initialisation, desktop GL binding, config, then a context of the newest
// version that works. A step that fails writes its reason through the optional error string and
// ends with nullptr. The finished context is wrapped in a Context whose destruction releases it,
// while the EGL display is left running. The version test at the end reads whichever context is
// current, so it does not depend on how that context was made.
void setError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

// Reading eglGetError also resets it, so this has to run right after the failed call and once per
// failure.
std::string eglErrorText(const char* what) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04x)", what,
                  static_cast<unsigned>(eglGetError()));
    return buffer;
}

class SurfacelessContext final : public Context {
public:
    SurfacelessContext(EGLDisplay display, EGLContext context)
        : display_(display), context_(context) {}
    ~SurfacelessContext() override {
        // EGL only marks a context for deletion while it is current on a thread, so it is unbound
        // first for eglDestroyContext to release it now.
        if (eglGetCurrentContext() == context_) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display_, context_);
        // The display stays initialised: other headless devices of the process may share it,
        // and EGL counts no references.
    }
    bool makeCurrent() override {
        if (eglGetCurrentContext() == context_) {
            return true;
        }
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void swap() override {}
    void drawableSize(int* width, int* height) override {
        *width = 0;
        *height = 0;
    }

private:
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

std::unique_ptr<Context> createSurfacelessContext(std::string* error) {
    lv::gpu::fitDriverThreadsToLimit();
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        setError(error, "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)");
        return nullptr;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        setError(error, eglErrorText("eglGetPlatformDisplayEXT(surfaceless)"));
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        setError(error, eglErrorText("eglInitialize"));
        return nullptr;
    }
    // The API binding is per thread and starts as OpenGL ES; without this call eglCreateContext
    // would not create a desktop GL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        setError(error, eglErrorText("eglBindAPI(EGL_OPENGL_API)"));
        return nullptr;
    }
    // The context never draws to an EGL surface (targets are framebuffer objects), so it needs
    // no config where EGL allows that; otherwise any config that renders with desktop GL.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint configCount = 0;
        // eglChooseConfig can succeed with zero matches, so the count is tested as well.
        if (!eglChooseConfig(display, configAttribs, &config, 1, &configCount) || configCount < 1) {
            setError(error, "EGL has no config that renders with desktop OpenGL");
            return nullptr;
        }
    }
    // 4.5 core first; 3.3 core (with ARB_clip_control, checked later) on older drivers.
    const EGLint versions[][2] = {{4, 5}, {3, 3}};
    for (const auto& version : versions) {
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         version[0],
                                         EGL_CONTEXT_MINOR_VERSION,
                                         version[1],
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
        if (context == EGL_NO_CONTEXT) {
            continue;
        }
        // Wrapped before it is made current, so that a failure below still destroys the context on
        // return.
        auto result = std::make_unique<SurfacelessContext>(display, context);
        if (!result->makeCurrent()) {
            setError(error, eglErrorText("eglMakeCurrent(surfaceless)"));
            return nullptr;
        }
        return result;
    }
    // Reached only when both versions were refused; the EGL error shown belongs to the last
    // attempt, 3.3.
    setError(error, eglErrorText("eglCreateContext(OpenGL 3.3 core or later)"));
    return nullptr;
}

bool contextIsUsable(std::string* error) {
    // libepoxy gives the version as major times ten plus minor: 4.6 is 46 and passes at once, 3.3
    // is 33 and needs the extension, 3.2 is 32 and is refused with "3.2" in the message.
    const int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() && version >= 45) {
        return true;
    }
    if (epoxy_is_desktop_gl() && version >= 33 && epoxy_has_gl_extension("GL_ARB_clip_control")) {
        return true;
    }
    setError(error, "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                        " is too old: the device needs 4.5, or 3.3 with ARB_clip_control");
    return false;
}

}  // namespace lv::gpu::gl
