// The light wall's frame with the pack the build made, against the floor of its draws, in a
// fresh process and again after the show has played every scene before it. Run by hand from
// build/bench, where the pack is:
//
//   ./bench/wall/wall_bench [--size WxH] [--rounds N] [--default-heap]
//
// Variants, interleaved over the rounds, each at frames spread over the wall's order:
//  - floor: the rods the scene draws (the same mesh, the same matrices, the same culling), each a
//    plain draw with one flat-shaded program and its matrix set by handle: what the draws cost
//    without the scene;
//  - scene: EffectWall::render into the back buffer, read back;
//  - frame: the show's whole frame (scene, chain, logos), read back.
// For each: wall-clock ms (min / median) and the page faults a frame (mean), then the
// process's resident size. Before them the wall's window is played at 30 frames a second as
// the show plays it, each frame timed. Then the show is played up to the wall (order 51), at 5
// frames a second and the last 10 s at 30, and both run again: the wall after the other scenes.
//
// Without --default-heap the program first sets the heap the way the show and the capture tool
// do (platform/os/heap.h). Without --size it runs itself four times: 640 x 360 and 1280 x 720,
// each with the C library's default heap and with the show's.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "render/post_processor.h"
#include "render/view_cull.h"
#include "resources/mesh_asset.h"
#include "scenes/effect_wall.h"
#include "show/show.h"
#include "show/startup.h"
#include "stage/effect.h"

namespace {

// The floor's program: the scene's vertex layout and matrices, one flat colour from the normal.
constexpr const char* kFloorEffect = R"fx(
float4x4 g_mWorldView;
float4x4 g_mProj;
glsl vertex vs_floor {
    in vec3 a_position; in vec3 a_normal; out vec3 v_normal;
    void main() {
        vec4 viewPos = vec4(a_position, 1.0) * g_mWorldView;
        gl_Position = fx_transform(viewPos * g_mProj);
        v_normal = (vec4(a_normal, 0.0) * g_mWorldView).xyz;
    }
}
glsl fragment fs_floor {
    in vec3 v_normal; out vec4 o_color;
    void main() { o_color = vec4(vec3(max(-normalize(v_normal).z, 0.0)), 1.0); }
}
technique RenderScene {
    pass p0 { vertex = vs_floor; fragment = fs_floor; }
}
)fx";

lv::gpu::Device& device() {
    return *GraphicsDevice::instance()->device();
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0.0;
}

struct Floor {
    MeshAsset rod;
    std::unique_ptr<lv::fx::Effect> effect;
    lv::math::Vec3 rodMin, rodMax;
    int drawn = 0;  // rods drawn in the last frame

    Floor() {
        rod.load("rod.x");
        rod.mesh->bounds(&rodMin, &rodMax);
        std::string error;
        effect = lv::fx::Effect::create(device(), kFloorEffect, std::strlen(kFloorEffect),
                                        "floor.fx", &error);
        if (!effect) {
            std::fprintf(stderr, "wall_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }

    void render(uint32_t now, uint32_t start) {
        const WallCamera cam = wallCamera(now, start);
        device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
        effect->setTechnique("RenderScene");
        effect->setMatrix("g_mProj", cam.projection.data());
        const lv::fx::ParamHandle worldViewParam = effect->parameterByName("g_mWorldView");
        effect->begin(0);
        drawn = 0;
        for (int a = 0; a < kWallRods; ++a) {
            lv::math::Matrix worldView, worldViewProj;
            lv::math::matrixMultiply(&worldView, wallRodWorld(a % kWallColumns, a / kWallColumns),
                                     cam.view);
            lv::math::matrixMultiply(&worldViewProj, worldView, cam.projection);
            if (boxOutsideView(rodMin, rodMax, worldViewProj))
                continue;
            // Values reach the device when a pass begins: one short pass a rod.
            effect->setMatrix(worldViewParam, worldView.data());
            effect->beginPass(0);
            rod.drawSubset(0);
            effect->endPass();
            ++drawn;
        }
        effect->end();
    }
};

struct Sample {
    double ms;
    long faults;
};

// Measures `frame` at the wall's times, interleaved with the other variants.
void measure(const char* phase, int rounds, uint32_t start, uint32_t end, Floor& floor) {
    constexpr int kTimes = 6;
    auto timeOf = [&](int k) { return start + (end - start) * (2 * k + 1) / (2 * kTimes); };
    auto sceneAlone = [&](uint32_t t) {
        PatternSync::instance()->update(t);
        GraphicsDevice::instance()->beginScene();
        EffectList::instance()->renderActive();
        GraphicsDevice::instance()->endScene();
        device().readBackBuffer();
    };
    auto floorAlone = [&](uint32_t t) {
        GraphicsDevice::instance()->beginScene();
        floor.render(t, start);
        GraphicsDevice::instance()->endScene();
        device().readBackBuffer();
    };
    auto wholeFrame = [&](uint32_t t) {
        renderFrame(t);
        device().readBackBuffer();
    };
    const std::vector<std::function<void(uint32_t)>> variants = {floorAlone, sceneAlone,
                                                                 wholeFrame};
    const char* names[] = {"floor", "scene", "frame"};
    std::vector<std::vector<double>> ms(variants.size()), faults(variants.size());
    for (int k = 0; k < kTimes; ++k) {
        const uint32_t t = timeOf(k);
        for (const auto& v : variants) v(t);  // the first use at a time compiles and uploads
        std::vector<std::function<double()>> timed;
        for (size_t v = 0; v < variants.size(); ++v)
            timed.push_back([&, v, t] {
                const long f0 = minorFaults();
                const double d = bench::timeMs([&] { variants[v](t); });
                faults[v].push_back(static_cast<double>(minorFaults() - f0));
                return d;
            });
        const auto samples = bench::interleave(rounds, timed);
        for (size_t v = 0; v < variants.size(); ++v)
            ms[v].insert(ms[v].end(), samples[v].begin(), samples[v].end());
    }
    std::printf("  %s (%d rods drawn at the last time)\n", phase, floor.drawn);
    const bench::Figures base = bench::figuresOf(ms[0]);
    for (size_t v = 0; v < variants.size(); ++v) {
        const bench::Figures f = bench::figuresOf(ms[v]);
        double total = 0.0;
        for (double n : faults[v]) total += n;
        std::printf("    %-6s %7.2f / %7.2f ms  %5.2f x floor  %7.0f faults a frame (mean)\n",
                    names[v], f.min, f.median, f.median / base.median,
                    total / static_cast<double>(faults[v].size()));
    }
    std::printf("    resident %.1f MiB, peak %.1f MiB\n", statusMiB("VmRSS"), statusMiB("VmHWM"));
}

// The wall's window played as the show plays it, 30 frames a second, each frame timed.
void play(const char* phase, uint32_t start, uint32_t end) {
    std::vector<double> ms, faults;
    for (uint32_t f = 0;; ++f) {
        const uint32_t t = start + f * 1000 / 30;
        if (t >= end)
            break;
        const long f0 = minorFaults();
        ms.push_back(bench::timeMs([&] {
            renderFrame(t);
            device().readBackBuffer();
        }));
        faults.push_back(static_cast<double>(minorFaults() - f0));
    }
    double total = 0.0, faulting = 0.0;
    for (double n : faults) {
        total += n;
        faulting += n > 0.0 ? 1.0 : 0.0;
    }
    std::sort(ms.begin(), ms.end());
    const bench::Figures f = bench::figuresOf(ms);
    std::printf(
        "  %s: %zu frames at 30 fps\n    %.2f / %.2f / %.2f ms (min / median / 90th), "
        "%.0f faults a frame (mean), %.0f %% of frames fault\n",
        phase, ms.size(), f.min, f.median, ms[ms.size() * 9 / 10],
        total / static_cast<double>(faults.size()),
        100.0 * faulting / static_cast<double>(faults.size()));
}

int runOneSize(int width, int height, int rounds, bool defaultHeap) {
    if (!defaultHeap && !lv::os::keepHeapForRendering())
        std::fprintf(stderr, "wall_bench: the C library refused the heap settings\n");
    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.music = false;
    demoSettings.width = width;
    demoSettings.height = height;
    if (GraphicsDevice::instance()->createHeadless(width, height) != kResultOk) {
        std::fprintf(stderr, "wall_bench: no headless device\n");
        return 1;
    }
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    PatternSync* sync = PatternSync::instance();
    const uint32_t start = static_cast<uint32_t>(sync->songPositionToMs(51, 0));
    const uint32_t end = static_cast<uint32_t>(sync->songPositionToMs(51, LastRow));
    Floor floor;
    std::printf("light wall at %d x %d, %s heap, %d rounds at 6 times of order 51\n", width, height,
                defaultHeap ? "default" : "show's", rounds);
    play("the wall played, fresh process", start, end);
    measure("fresh process", rounds, start, end, floor);
    long faults = minorFaults();
    // Five frames a second, and the last ten seconds before the wall at thirty, as the show
    // plays them.
    const uint32_t closing = start > 10000 ? start - 10000 : 0;
    double ms = bench::timeMs([&] {
        for (uint32_t t = 0; t < start; t += t < closing ? 200 : 33) {
            renderFrame(t);
            device().readBackBuffer();
        }
    });
    std::printf("  the show up to the wall: %.1f s, %ld faults\n", ms / 1000.0,
                minorFaults() - faults);
    play("the wall played after the other scenes", start, end);
    measure("after the other scenes", rounds, start, end, floor);
    std::fflush(stdout);
    runShutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, rounds = 5;
    bool defaultHeap = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default-heap") == 0)
            defaultHeap = true;
        if (i + 1 < argc && std::strcmp(argv[i], "--size") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (width > 0 && height > 0)
        return runOneSize(width, height, rounds, defaultHeap);
    int status = 0;
    for (const char* size : {"640x360", "1280x720"}) {
        for (const char* heap : {" --default-heap", ""}) {
            const std::string command = std::string("'") + argv[0] + "' --size " + size +
                                        " --rounds " + std::to_string(rounds) + heap;
            status |= std::system(command.c_str());
        }
    }
    return status == 0 ? 0 : 1;
}
