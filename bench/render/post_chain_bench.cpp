// Cost of the post-processing chain alone (beginFrame, the eleven passes, endFrame) on a
// headless device, with the chain's effects as the content build made them. Run by hand:
//   ./bench/render/post_chain_bench [WxH] [frames] [picture.png]
// The chain's input is a flat grey, or the picture (a still of the show, say) stretched over
// target 0: the edge pass costs more where there are edges.
// It then splits a frame by pass: each pass followed by a switch to the back buffer (which makes
// the driver finish the pass) and a read-back, less a read-back alone, as the median CPU time
// (all threads) over the frames.
// Last, the chain against its floor: the same eleven passes over the same targets with every
// effect replaced by a plain copy (same passes, same scale annotations, so the same quads and
// target sizes), interleaved frame by frame, wall and CPU time, min and median.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "../chain_copies.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/image/image.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"

namespace {}  // namespace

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
    std::unique_ptr<lv::gpu::Texture> picture;
    if (argc > 3) {
        std::ifstream in(argv[3], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::string error;
        picture =
            lv::image::createTextureFromFileInMemory(device, bytes.data(), bytes.size(), &error);
        if (!picture) {
            std::fprintf(stderr, "%s: %s\n", argv[3], error.c_str());
            return 1;
        }
    }
    auto input = [&] {
        device.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF808080u, 1.0f, 0);
        if (picture)
            drawScreenQuad(post.sceneEffect, picture.get(), "RenderNoLight", false);
    };
    auto frame = [&] {
        GraphicsDevice::instance()->beginScene();
        post.beginFrame();
        input();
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

    std::vector<std::vector<double>> passMs(kPostPassCount);
    std::vector<double> readBackMs;
    for (int i = 0; i < frames; ++i) {
        GraphicsDevice::instance()->beginScene();
        post.beginFrame();
        input();
        // Leaving a target makes the driver finish what was drawn into it.
        lv::gpu::Surface* back = post.backBuffer;
        device.setRenderTarget(back);
        device.readBackBuffer();
        readBackMs.push_back(bench::cpuMs([&] {
            device.setRenderTarget(back);
            device.readBackBuffer();
        }));
        for (int k = 0; k < kPostPassCount; ++k) {
            const PostPass& p = kPostPassList[k];
            passMs[k].push_back(bench::cpuMs([&] {
                post.runPass(p.source, p.scene, p.target, p.effect);
                device.setRenderTarget(back);
                device.readBackBuffer();
            }));
        }
        post.endFrame();
        GraphicsDevice::instance()->endScene();
    }
    const double readBack = bench::figuresOf(readBackMs).median;
    std::printf("CPU ms a pass (median, less a read-back alone of %.2f ms):\n", readBack);
    for (int k = 0; k < kPostPassCount; ++k)
        std::printf("  %2d %-55s %7.2f\n", k + 1, kPostPassList[k].step,
                    bench::figuresOf(passMs[k]).median - readBack);

    // The floor: the chain's passes as plain copies. The final picture stays the chain's own
    // scene effect, which both variants share.
    std::array<PassEffect, 8> full = post.passEffects, copies = post.passEffects;
    std::vector<std::unique_ptr<lv::fx::Effect>> copyEffects;
    for (PassEffect& pass : copies) {
        const std::string source = bench::chainCopySource(*pass.effect);
        copyEffects.push_back(lv::fx::Effect::create(device, source.data(), source.size(), "copy"));
        pass.effect = copyEffects.back().get();
        pass.sceneTextures = {};
        pass.sourceTextures = {};
        pass.sourceTextures[0] = pass.effect->parameterByName("g_txSrcColor");
    }
    auto variant = [&](const std::array<PassEffect, 8>& effects, std::vector<double>& cpu) {
        return [&effects, &cpu, &post, &frame] {
            post.passEffects = effects;
            double wall = 0.0;
            cpu.push_back(bench::cpuMs([&] { wall = bench::timeMs(frame); }));
            return wall;
        };
    };
    std::vector<double> fullCpu, copyCpu;
    variant(copies, copyCpu)();  // compiles the copies
    copyCpu.clear();
    const auto wall = bench::interleave(frames, {variant(full, fullCpu), variant(copies, copyCpu)});
    post.passEffects = full;
    const bench::Figures fw = bench::figuresOf(wall[0]), cw = bench::figuresOf(wall[1]);
    const bench::Figures fc = bench::figuresOf(fullCpu), cc = bench::figuresOf(copyCpu);
    std::printf(
        "chain against eleven copies at %dx%d (%d interleaved rounds, min / median):\n"
        "  wall: chain %.2f / %.2f ms, copies %.2f / %.2f ms, ratio of medians %.3f\n"
        "  CPU:  chain %.2f / %.2f ms, copies %.2f / %.2f ms, ratio of medians %.3f\n",
        w, h, frames, fw.min, fw.median, cw.min, cw.median, fw.median / cw.median, fc.min,
        fc.median, cc.min, cc.median, fc.median / cc.median);
    copyEffects.clear();  // before the device that holds their programs
    return 0;
}
