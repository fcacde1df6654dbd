// City frame cost: order 59 (city, horizon layers, rays, 400 cubes in view), the scene alone
// (drawn into the chain's scene target and waited for, plus the final copy to the back buffer)
// and the whole frame with the post chain, beside a tunnel frame measured the same ways in the same
// run. Run it in the build folder, where the pack is:
//
//   ./bench/city/city_bench [WxH] [frames]     default 1280x720, 30 frames each
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/os/system.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "scenes/effect_big_city.h"
#include "show/show.h"
#include "show/startup.h"
#include "stage/effect.h"

namespace {

// The wall clock the cubes fall by: 16 ms a frame, like a 60 Hz show.
uint32_t wallClock = 0;
uint32_t readWallClock() {
    return wallClock;
}

void finish() {
    GraphicsDevice::instance()->device()->readBackBuffer();
}

struct Figures {
    double sceneMs;
    double frameMs;
};

Figures measure(uint32_t t, int frames) {
    PatternSync* sync = PatternSync::instance();
    PostProcessor& chain = *showFrameObjects().postProcessor;
    std::vector<double> scene, frame;
    for (int i = 0; i < frames + 3; ++i) {
        wallClock += 16;
        // The scene alone: into the chain's scene target, no passes.
        sync->update(t);
        const double sceneMs = bench::timeMs([&] {
            chain.beginFrame();
            EffectList::instance()->renderActive();
            // One pixel of the scene target on the back buffer, so that the read-back waits for
            // the scene itself; endFrame then shows target 1 as every frame does (a plain copy).
            GraphicsDevice::instance()->device()->setRenderTarget(chain.backBuffer);
            drawScreenRect(chain.sceneEffect, chain.targetTextures[0].get(), 0, 0, 1, 1, 0.5f, 0.5f,
                           0.5f, 0.5f);
            chain.endFrame();
            finish();
        });
        // The whole frame: scene, eleven passes, the letterboxed result.
        wallClock += 16;
        const double frameMs = bench::timeMs([&] {
            renderFrame(t);
            finish();
        });
        if (i >= 3) {  // after the warm-up
            scene.push_back(sceneMs);
            frame.push_back(frameMs);
        }
    }
    return {bench::figuresOf(scene).median, bench::figuresOf(frame).median};
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, frames = 30;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: city_bench [WxH] [frames]\n");
        return 2;
    }
    if (argc > 2)
        frames = std::max(1, std::atoi(argv[2]));
    lv::os::setTimeSource(&readWallClock);
    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.music = false;
    demoSettings.width = width;
    demoSettings.height = height;
    if (GraphicsDevice::instance()->createHeadless(width, height) != kResultOk) {
        std::fprintf(stderr, "city_bench: no headless device\n");
        return 1;
    }
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    PatternSync* sync = PatternSync::instance();
    const uint32_t city = static_cast<uint32_t>(sync->songPositionToMs(59, 40));
    const uint32_t rays = static_cast<uint32_t>(sync->songPositionToMs(57, 40));  // no cubes
    const uint32_t tunnel = static_cast<uint32_t>(sync->songPositionToMs(33, 40));

    // Let the cubes fall from their start heights into view first (16 s of wall clock).
    sync->update(city);
    renderFrame(city);
    wallClock += 16000;
    renderFrame(city);
    finish();

    const Figures c = measure(city, frames);
    const Figures r = measure(rays, frames);
    const Figures u = measure(tunnel, frames);
    std::printf("%d x %d, median of %d frames\n", width, height, frames);
    std::printf("city   (order 59): scene %7.2f ms, full frame %7.2f ms\n", c.sceneMs, c.frameMs);
    std::printf("city   (order 57): scene %7.2f ms, full frame %7.2f ms (rays, no cubes)\n",
                r.sceneMs, r.frameMs);
    std::printf("tunnel (order 33): scene %7.2f ms, full frame %7.2f ms\n", u.sceneMs, u.frameMs);
    std::printf("city / tunnel: scene %.2f, full frame %.2f\n", c.sceneMs / u.sceneMs,
                c.frameMs / u.frameMs);
    runShutdown();
    return 0;
}
