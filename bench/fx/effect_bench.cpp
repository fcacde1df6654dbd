// CPU cost of the effect protocol per draw, the way the light-wall scene drives it: 768 small
// draws a frame, each setting a matrix, a vector and a float by name, then begin, beginPass,
// draw, endPass, end. The target is 16 x 16 pixels so that rasterising costs next to nothing.
//
//   fx_bench [FRAMES]      prints microseconds per draw cycle (default 300 frames)
//
// It also runs the same draws with the same uniform changes made straight in GL (no effect
// layer) as the reference for what the driver alone costs; the two take turns over nine rounds
// and each prints its minimum and median.
//
// For the split between our code and the GL driver, run a few frames under callgrind, collecting
// only the measured frames of the effect path, and sum the cost by object file with split.py:
//   FX_BENCH_NO_REFERENCE=1 valgrind --tool=callgrind --toggle-collect='*measureFrames*'
//       --callgrind-out-file=fx.cg fx_bench 3          (one command line)
//   python3 bench/fx/split.py fx.cg
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "../bench_rounds.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"

namespace {

using namespace lv;

// In the shape of the scenes' effects: lit geometry with the show's matrices and states.
constexpr const char* kEffect = R"fx(
float4x4 g_mWorldView;
float4x4 g_mProj;
float4   g_color = {1.0, 1.0, 1.0, 1.0};
float4   g_LightDiffuse1 = {5.5, 0.73, 0.225, 1.0};
float    g_lightValue = 0.0;
glsl vertex vs_scene {
    in vec3 a_position; in vec3 a_normal; out vec3 v_normal;
    void main() {
        vec4 viewPos = vec4(a_position, 1.0) * g_mWorldView;
        gl_Position = fx_transform(viewPos * g_mProj);
        v_normal = (vec4(a_normal, 0.0) * g_mWorldView).xyz;
    }
}
glsl fragment fs_scene {
    in vec3 v_normal; out vec4 o_color;
    void main() {
        float lit = max(dot(normalize(v_normal), vec3(0.0, 0.0, -1.0)), 0.0);
        o_color = g_color * g_LightDiffuse1 * (lit * g_lightValue);
    }
}
technique RenderScene {
    pass p0 {
        depth_test = on; depth_write = on; depth_func = less_equal; cull = ccw;
        vertex = vs_scene; fragment = fs_scene;
    }
}
)fx";

constexpr int kDraws = 768;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
};

// A small box: 12 triangles, like a rod of the wall.
std::vector<Vertex> box() {
    const float s = 0.05f;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                             {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<Vertex> out;
    for (int f = 0; f < 6; ++f) {
        const int idx[6] = {faces[f][0], faces[f][1], faces[f][2],
                            faces[f][0], faces[f][2], faces[f][3]};
        for (int i : idx) {
            out.push_back({p[i][0], p[i][1], p[i][2], n[f][0], n[f][1], n[f][2]});
        }
    }
    return out;
}

struct Scene {
    std::unique_ptr<gpu::Device> device;
    std::unique_ptr<gpu::VertexDeclaration> declaration;
    std::unique_ptr<gpu::VertexBuffer> buffer;
    std::unique_ptr<fx::Effect> effect;
    float proj[16] = {};
    std::vector<float> worldViews;  // kDraws matrices of 16 floats, row-major
};

// One frame of the wall.
__attribute__((noinline)) void runFrame(Scene& scene, uint32_t frame) {
    gpu::Device& device = *scene.device;
    fx::Effect& effect = *scene.effect;
    device.clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    effect.setTechnique("RenderScene");
    device.setVertexDeclaration(scene.declaration.get());
    device.setStreamSource(scene.buffer.get(), 0, sizeof(Vertex));
    for (int a = 0; a < kDraws; ++a) {
        effect.setMatrix("g_mWorldView", &scene.worldViews[static_cast<size_t>(a) * 16]);
        effect.setMatrix("g_mProj", scene.proj);
        effect.setVector("g_color", fx::Vec4f{1.0f, 1.0f, 1.0f, 1.0f});
        effect.setFloat("g_lightValue", static_cast<float>((a + frame) % 300) / 300.0f);
        const uint32_t passes = effect.begin(0);
        for (uint32_t p = 0; p < passes; ++p) {
            effect.beginPass(p);
            device.drawPrimitive(gpu::Primitive::TriangleList, 0, 12);
            effect.endPass();
        }
        effect.end();
    }
}

// The reference: what the effect does per draw, done by hand in GL on the effect's own program
// (bound once by the pass), with the uniforms located once.
void runFrameRawGl(Scene& scene, uint32_t frame) {
    gpu::Device& device = *scene.device;
    device.clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    scene.effect->setTechnique("RenderScene");
    scene.effect->begin(0);
    scene.effect->beginPass(0);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLuint p = static_cast<GLuint>(program);
    const GLint worldView = glGetUniformLocation(p, "g_mWorldView");
    const GLint proj = glGetUniformLocation(p, "g_mProj");
    const GLint color = glGetUniformLocation(p, "g_color");
    const GLint light = glGetUniformLocation(p, "g_lightValue");
    device.setVertexDeclaration(scene.declaration.get());
    device.setStreamSource(scene.buffer.get(), 0, sizeof(Vertex));
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int a = 0; a < kDraws; ++a) {
        glUniformMatrix4fv(worldView, 1, GL_TRUE, &scene.worldViews[static_cast<size_t>(a) * 16]);
        glUniformMatrix4fv(proj, 1, GL_TRUE, scene.proj);
        glUniform4fv(color, 1, white);
        glUniform1f(light, static_cast<float>((a + frame) % 300) / 300.0f);
        device.drawPrimitive(gpu::Primitive::TriangleList, 0, 12);
    }
    scene.effect->endPass();
    scene.effect->end();
}

// The measured frames, apart from the warm-up so that callgrind can collect them alone.
__attribute__((noinline)) double measureFrames(Scene& scene, int frames, bool raw = false) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (raw) {
            runFrameRawGl(scene, static_cast<uint32_t>(f));
        } else {
            runFrame(scene, static_cast<uint32_t>(f));
        }
        scene.device->readBackBuffer();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    Scene scene;
    std::string error;
    scene.device = gpu::Device::createHeadless(16, 16, &error);
    if (scene.device == nullptr) {
        std::fprintf(stderr, "no headless device: %s\n", error.c_str());
        return 1;
    }
    const gpu::VertexElement elements[] = {
        {0, 0, gpu::DeclType::Float3, gpu::DeclUsage::Position, 0},
        {0, 12, gpu::DeclType::Float3, gpu::DeclUsage::Normal, 0},
    };
    scene.declaration = scene.device->createVertexDeclaration(elements);
    const std::vector<Vertex> vertices = box();
    scene.buffer = scene.device->createVertexBuffer(vertices.size() * sizeof(Vertex));
    void* memory = scene.buffer->lockDiscard();
    std::copy(vertices.begin(), vertices.end(), static_cast<Vertex*>(memory));
    scene.buffer->unlock();
    scene.effect = fx::Effect::create(*scene.device, kEffect,
                                      std::char_traits<char>::length(kEffect), "bench.fx", &error);
    if (scene.effect == nullptr)
        return 1;

    // A perspective of the show's shape (fov pi/4, 16:9, 0.1..100) and one translation per rod.
    const float yScale = 2.4142136f;
    const float xScale = yScale / (16.0f / 9.0f);
    const float zf = 100.0f, zn = 0.1f;
    const float proj[16] = {
        xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
    std::copy(proj, proj + 16, scene.proj);
    for (int a = 0; a < kDraws; ++a) {
        const float x = (a % 32) * 0.15f - 2.4f;
        const float y = (a / 32) * 0.15f - 1.8f;
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 6.0f, 1};
        scene.worldViews.insert(scene.worldViews.end(), m, m + 16);
    }

    // Warm up (first-use compiles in the driver), then measure whole frames; the read-back
    // waits for the GL queue so the driver's deferred work is inside the figure. Ours and the
    // reference take turns over the rounds, so the shared machine's load reaches both alike.
    runFrame(scene, 0);
    scene.device->readBackBuffer();
    const bool reference = std::getenv("FX_BENCH_NO_REFERENCE") == nullptr;
    if (reference) {
        runFrameRawGl(scene, 0);
        scene.device->readBackBuffer();
    }
    const int rounds = reference ? 9 : 1;
    const int perRound = std::max(1, frames / rounds);
    const double perDraw = perRound * static_cast<double>(kDraws);
    std::vector<std::function<double()>> variants = {
        [&] { return measureFrames(scene, perRound) / perDraw; }};
    if (reference)
        variants.push_back([&] { return measureFrames(scene, perRound, true) / perDraw; });
    const auto samples = bench::interleave(rounds, variants);
    const bench::Figures ours = bench::figuresOf(samples[0]);
    std::printf(
        "%d rounds of %d frames x %d draw cycles: %.2f / %.2f us per cycle (min / median; "
        "%.2f ms per frame at the median)\n",
        rounds, perRound, kDraws, ours.min, ours.median, ours.median * kDraws / 1000.0);
    if (reference) {
        const bench::Figures raw = bench::figuresOf(samples[1]);
        std::printf(
            "reference, same draws and uniform changes straight in GL: %.2f / %.2f us per "
            "draw (min / median); ratio of medians %.2f\n",
            raw.min, raw.median, ours.median / raw.median);
    }
    // Something was drawn: the wall covers the middle of the target.
    const std::vector<uint8_t> image = scene.device->readBackBuffer();
    const bool drawn = image[(8 * 16 + 8) * 4] != 0 || image[(8 * 16 + 8) * 4 + 1] != 0;
    std::printf("wall visible at the centre: %s\n", drawn ? "yes" : "no");
    scene.effect.reset();
    return 0;
}
