// The device's share of a small draw: 768 user-memory quads a frame on a 16 x 16 headless
// target (rasterising costs next to nothing), a program bound once as an effect pass would.
// Prints microseconds per draw, the driver's work included; `perf record` on it shows the split
// between the device's code and the driver.
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/gpu/device.h"

namespace {

const char* kVertex = R"(#version 330 core
in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;
void main() { gl_Position = vec4(a_position.xy / 8.0 - 1.0, 0.5, 1.0); v_uv = a_texcoord0; }
)";
const char* kFragment = R"(#version 330 core
in vec2 v_uv; out vec4 o_color;
void main() { o_color = vec4(v_uv, 0.0, 1.0); }
)";

unsigned shader(GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

struct Vertex {
    float x, y, z, rhw, u, v;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    constexpr int kDrawsPerFrame = 768;
    std::string error;
    auto device = lv::gpu::Device::createHeadless(16, 16, &error);
    if (!device) {
        std::fprintf(stderr, "no device: %s\n", error.c_str());
        return 1;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 2, "a_texcoord0");
    glLinkProgram(program);
    glUseProgram(program);
    const lv::gpu::VertexElement elements[] = {
        {0, 0, lv::gpu::DeclType::Float4, lv::gpu::DeclUsage::PositionT, 0},
        {0, 16, lv::gpu::DeclType::Float2, lv::gpu::DeclUsage::TexCoord, 0},
    };
    auto declaration = device->createVertexDeclaration(elements);
    const Vertex quad[4] = {
        {0, 0, 0.5f, 1, 0, 0}, {2, 0, 0.5f, 1, 1, 0}, {0, 2, 0.5f, 1, 0, 1}, {2, 2, 0.5f, 1, 1, 1}};

    auto run = [&]() {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            device->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xff000000u, 1.0f, 0);
            for (int d = 0; d < kDrawsPerFrame; ++d) {
                device->setVertexDeclaration(declaration.get());
                device->drawPrimitiveUP(lv::gpu::Primitive::TriangleStrip, 2, quad, sizeof(Vertex));
            }
            glFinish();
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        return us / (static_cast<double>(frames) * kDrawsPerFrame);
    };
    run();  // warm up
    std::printf("drawPrimitiveUP of a 2-triangle strip: %.2f us per draw (%d frames x %d)\n", run(),
                frames, kDrawsPerFrame);
    return 0;
}
