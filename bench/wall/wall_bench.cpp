// The light wall's frame on a headless device (default 1280 x 720) with the pack the build
// made. Run by hand, from anywhere:
//   ./bench/wall/wall_bench [WxH] [frames]
//
// It prints, as medians over the frames:
//  - the 768 draw cycles of EffectWall::render (camera update, parameters by name, begin,
//    beginPass, draw, endPass, end): main-thread CPU time and wall time until render() returns,
//    per frame and per cycle; compare the per-cycle figure with bench/fx (fx_bench), the same
//    protocol on a plain box without the scene;
//  - the scene alone, finished (render, then the read-back waits for the rasteriser);
//  - the whole frame with the post-processing chain (beginFrame, render, eleven passes,
//    endFrame, read-back).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "scenes/effect_wall.h"

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int w = 1280, h = 720, frames = 40;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &w, &h);
    if (argc > 2)
        frames = std::max(3, std::atoi(argv[2]));
    baseDirectory = std::string(LV_BINARY_DIR) + "/";
    demoSettings.width = w;
    demoSettings.height = h;
    if (GraphicsDevice::instance()->createHeadless(w, h) != kResultOk) {
        std::fprintf(stderr, "wall_bench: no headless device\n");
        return 1;
    }
    lv::gpu::Device& device = *GraphicsDevice::instance()->device();
    PatternSync* sync = PatternSync::instance();
    const uint32_t start = static_cast<uint32_t>(sync->songPositionToMs(51, 0));
    const uint32_t end = static_cast<uint32_t>(sync->songPositionToMs(51, LastRow));
    EffectWall wall(start, end);
    PostProcessor chain;

    // Frames spread over the order, so the camera and the lit rods change as in the show.
    auto timeOf = [&](int f) { return start + (end - start) * static_cast<uint32_t>(f) / frames; };

    std::vector<double> renderCpu, renderWall, sceneDone, wholeFrame;
    for (int f = -3; f < frames; ++f) {  // three warm-up frames
        const uint32_t t = timeOf(std::max(f, 0));
        sync->update(t);

        // The scene alone into the back buffer.
        device.readBackBuffer();  // nothing queued before the measurement
        double cpu0 = threadCpuMs(), wall0 = wallMs();
        GraphicsDevice::instance()->beginScene();
        wall.render();
        const double cpu1 = threadCpuMs(), wall1 = wallMs();
        GraphicsDevice::instance()->endScene();
        device.readBackBuffer();
        const double wall2 = wallMs();

        // The whole frame through the chain.
        const double wall3 = wallMs();
        GraphicsDevice::instance()->beginScene();
        chain.beginFrame();
        wall.render();
        for (const PostPass& step : kPostPassList)
            chain.runPass(step.source, step.scene, step.target, step.effect);
        chain.endFrame();
        GraphicsDevice::instance()->endScene();
        device.readBackBuffer();
        const double wall4 = wallMs();

        if (f < 0)
            continue;
        renderCpu.push_back(cpu1 - cpu0);
        renderWall.push_back(wall1 - wall0);
        sceneDone.push_back(wall2 - wall0);
        wholeFrame.push_back(wall4 - wall3);
    }
    const double cpu = median(renderCpu), until = median(renderWall);
    std::printf("light wall at %d x %d, %d frames over order 51 (medians)\n", w, h, frames);
    std::printf("  768 draw cycles, CPU of the calling thread: %.2f ms a frame, %.2f us a cycle\n",
                cpu, cpu * 1000.0 / kWallRods);
    std::printf("  768 draw cycles, until render() returns:    %.2f ms a frame, %.2f us a cycle\n",
                until, until * 1000.0 / kWallRods);
    std::printf("  scene alone, finished (read back):          %.2f ms\n", median(sceneDone));
    std::printf("  whole frame with the chain (read back):     %.2f ms\n", median(wholeFrame));
    return 0;
}
