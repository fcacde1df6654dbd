// Cost of the post-processing chain alone (beginFrame, the eleven passes, endFrame) on a
// headless device, with the chain's effects as the content build made them. Run by hand:
//   ./bench/render/post_chain_bench [WxH] [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/fx/effect.h"
#include "render/graphics_device.h"
#include "render/post_processor.h"

int main(int argc, char** argv) {
    int w = 1280, h = 720, frames = 30;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &w, &h);
    if (argc > 2)
        frames = std::atoi(argv[2]);
    if (GraphicsDevice::instance()->createHeadless(w, h) != kResultOk) {
        std::fprintf(stderr, "no headless device\n");
        return 1;
    }
    lv::gpu::Device& device = *GraphicsDevice::instance()->device();
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    PostProcessor post(device, w, h, [&](const char* name, bool) -> lv::fx::Effect* {
        // The content tool's copy, with the shared code expanded.
        std::ifstream in(std::string(LV_BINARY_DIR) + "/content/" + name, std::ios::binary);
        const std::string src((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        effects.push_back(lv::fx::Effect::create(device, src.data(), src.size(), name));
        return effects.back().get();
    });
        auto frame = [&] {
        GraphicsDevice::instance()->beginScene();
        post.beginFrame();
        device.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF808080u, 1.0f, 0);
        for (const PostPass& p : kPostPassList) post.runPass(p.source, p.scene, p.target, p.effect);
        post.endFrame();
        GraphicsDevice::instance()->endScene();
        device.readBackBuffer();  // waits for the GPU, so each frame is timed whole
    };
    frame();  // first use compiles and uploads
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("post chain %dx%d: %.2f ms a frame (%d frames, read-back included)\n", w, h,
                ms / frames, frames);
    return 0;
}
