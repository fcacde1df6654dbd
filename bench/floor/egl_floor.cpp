// Process start to one rendered and read-back frame with nothing but a surfaceless EGL context,
// a framebuffer object with depth, one compiled program and one triangle: what any start-up on
// this driver pays before it loads a single asset.
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../bench_rounds.h"

namespace {

// Runs in one straight pass: bring up a context that has no window, build a colour and depth
// target, link the program, draw one triangle over the whole target and read it back. The context
// must be current before compile() and the other GL calls. The process age is taken right after
// the read-back, so it includes the rendering but not the teardown. A failure to get the display
// or the context ends the run with exit code 1.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The corners come from gl_VertexID, so no vertex buffer is needed. The edge from (3, -1) to (-1,
// 3) passes through (1, 1), so this one triangle covers the whole clip square.
const char* kVertex =
    "#version 330 core\n"
    "const vec2 p[3] = vec2[3](vec2(-1, -1), vec2(3, -1), vec2(-1, 3));\n"
    "void main() { gl_Position = vec4(p[gl_VertexID], 0.5, 1); }\n";
// The gradient divides by 1280 x 720 whatever --size says. At the default size the centre pixel
// lies at (640.5, 360.5), so red and green come out just above 0.5 and read back as 128.
const char* kFragment =
    "#version 330 core\n"
    "out vec4 o_color;\n"
    "void main() { o_color = vec4(gl_FragCoord.xy / vec2(1280, 720), 0.5, 1); }\n";

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);

    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // The API has to be bound before eglCreateContext, because EGL creates OpenGL ES contexts by
    // default.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) ||
        !eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr, "egl_floor: no surfaceless EGL display\n");
        return 1;
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                              4,
                              EGL_CONTEXT_MINOR_VERSION,
                              5,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        std::fprintf(stderr, "egl_floor: no OpenGL 4.5 core context\n");
        return 1;
    }

    GLuint colour = 0, depth = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    glGenVertexArrays(1, &vertexArray);
    // The core profile needs a bound vertex array object to draw, even with no attributes.
    glBindVertexArray(vertexArray);

    // A context first made current without a surface starts with an empty viewport, so it must be
    // set here.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // At 1280 x 720 this is (360 * 1280 + 640) * 4 = 1845760, the red byte of the middle pixel.
    const size_t centre = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    std::printf("bare EGL, process start to one frame at %d x %d: %.1f ms (centre %u %u %u)\n",
                width, height, bench::processAgeMs(), pixels[centre], pixels[centre + 1],
                pixels[centre + 2]);
    // Released first, because destroying a context that is still current only marks it for
    // deletion.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}
