// Show benchmarks on a headless device, with the real pack of the build folder (run it there).
//
//   show_bench startup [--size WxH]   time from process start to the first rendered frame, split
//                                     into pack decode, pattern data, meshes, textures, effect
//                                     compiles and post chain (one process; run it several times
//                                     and take the median); the first mesh starts the decode of
//                                     every picture and mesh, so the two steps share that wait
//   show_bench real [--size WxH]      the same total through the show's own start-up sequence
//   show_bench frames [--size WxH]    a tunnel frame with the full chain against the same frame
//                                     whose chain effects are plain copies, side by side

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "../chain_copies.h"

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "render/post_processor.h"
#include "resources/assets.h"
#include "resources/mesh_asset.h"
#include "resources/resource_pack.h"
#include "show/show.h"
#include "show/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void finishFrame() {
    GraphicsDevice::instance()->device()->readBackBuffer();
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

int startup() {
    const double before = bench::processAgeMs();
    auto t = Clock::now();
    ResourcePack* pack = ResourcePack::instance();
    const double packMs = msSince(t);
    t = Clock::now();
    PatternSync::instance();
    const double patternMs = msSince(t);

    std::vector<std::string> meshes, images, effects;
    for (const PackEntry& e : pack->entries) {
        const std::string name(e.name, strnlen(e.name, sizeof e.name));
        if (endsWith(name, ".x") || endsWith(name, ".X"))
            meshes.push_back(name);
        if (endsWith(name, ".png"))
            images.push_back(name);
        if (endsWith(name, ".fx"))
            effects.push_back(name);
    }
    t = Clock::now();
    std::vector<std::unique_ptr<MeshAsset>> loaded;
    for (const std::string& m : meshes) loaded.emplace_back((new MeshAsset)->load(m.c_str()));
    const double meshMs = msSince(t);
    t = Clock::now();
    for (const std::string& i : images) textureFromPack(i.c_str());
    const double textureMs = msSince(t);
    t = Clock::now();
    for (const std::string& f : effects) effectFromPack(f.c_str(), EffectFailure::Ignore);
    const double effectMs = msSince(t);
    t = Clock::now();
    PostProcessor chain;
    const double chainMs = msSince(t);
    std::printf(
        "before main and device %.1f ms | pack %.1f | pattern %.1f | meshes (%zu) %.1f | "
        "textures (%zu) %.1f | effects (%zu) %.1f | post chain %.1f | total %.1f ms\n",
        before, packMs, patternMs, meshes.size(), meshMs, images.size(), textureMs, effects.size(),
        effectMs, chainMs, bench::processAgeMs());
    return 0;
}

int real(uint32_t at) {
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    renderFrame(at);
    finishFrame();
    std::printf("process start to first rendered frame: %.1f ms\n", bench::processAgeMs());
    runShutdown();
    return 0;
}

const char* kSceneCopy =
    "texture g_txScene;\n"
    "sampler s_scene { texture = g_txScene; filter = point; address = clamp; }\n"
    "glsl vertex vs { in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;\n"
    "  void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; } }\n"
    "glsl fragment fs { in vec2 v_uv; out vec4 o_color;\n"
    "  void main() { o_color = texture(s_scene, v_uv); } }\n"
    "technique RenderNoLight { pass p0 { depth_test = off; depth_write = off; blend = off;\n"
    "  cull = none; vertex = vs; fragment = fs; } }\n";

void bindHandles(PassEffect& pass) {
    static const char* scene[4] = {"g_txSceneColor", "g_txSceneNormal", "g_txScenePosition",
                                   "g_txSceneVelocity"};
    static const char* source[4] = {"g_txSrcColor", "g_txSrcNormal", "g_txSrcPosition",
                                    "g_txSrcVelocity"};
    for (int i = 0; i < 4; ++i) {
        pass.sceneTextures[i] = pass.effect->parameterByName(scene[i]);
        pass.sourceTextures[i] = pass.effect->parameterByName(source[i]);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int frames() {
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    const uint32_t t = static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(33, 40));
    PostProcessor& chain = *showFrameObjects().postProcessor;
    lv::gpu::Device& device = *GraphicsDevice::instance()->device();

    std::array<PassEffect, 8> full = chain.passEffects, copies = chain.passEffects;
    std::vector<std::unique_ptr<lv::fx::Effect>> owned;
    for (PassEffect& pass : copies) {
        const std::string source = bench::chainCopySource(*pass.effect);
        owned.push_back(lv::fx::Effect::create(device, source.data(), source.size(), "copy.fx"));
        pass.effect = owned.back().get();
        bindHandles(pass);
    }
    owned.push_back(lv::fx::Effect::create(device, kSceneCopy, std::strlen(kSceneCopy), "copy.fx"));
    lv::fx::Effect* fullScene = chain.sceneEffect;
    lv::fx::Effect* copyScene = owned.back().get();

    for (int i = 0; i < 3; ++i) {  // warm up both
        renderFrame(t);
        finishFrame();
    }
    std::vector<double> fullMs, copyMs;
    for (int i = 0; i < 15; ++i) {
        for (int variant = 0; variant < 2; ++variant) {
            chain.passEffects = variant == 0 ? full : copies;
            chain.sceneEffect = variant == 0 ? fullScene : copyScene;
            const auto start = Clock::now();
            renderFrame(t);
            finishFrame();
            (variant == 0 ? fullMs : copyMs).push_back(msSince(start));
        }
    }
    chain.passEffects = full;
    chain.sceneEffect = fullScene;
    owned.clear();  // effects go before the device that holds their programs
    const double a = median(fullMs), b = median(copyMs);
    std::printf(
        "tunnel frame at %d x %d (min / median of 15 interleaved rounds): full chain "
        "%.2f / %.2f ms, plain copies %.2f / %.2f ms, ratio of medians %.2f\n",
        GraphicsDevice::instance()->width(), GraphicsDevice::instance()->height(),
        *std::min_element(fullMs.begin(), fullMs.end()), a,
        *std::min_element(copyMs.begin(), copyMs.end()), b, a / b);
    runShutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: show_bench startup|real|frames [--size WxH]\n");
        return 2;
    }
    int width = 1280, height = 720;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    // The heap and the driver's thread count as the show sets them up, before anything
    // allocates or starts a thread.
    lv::os::keepHeapForRendering();
    lv::gpu::fitDriverThreadsToLimit();
    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.music = false;
    demoSettings.width = width;
    demoSettings.height = height;
    const std::string mode = argv[1];
    // As the show does: the pack and its pictures and meshes are decoded while the device is made
    // (the sequence below shows no loading screen).
    if (mode == "real")
        ResourcePack::prefetch(predecodeInStartupOrderWithoutLoadingScreen);
    if (GraphicsDevice::instance()->createHeadless(width, height) != kResultOk) {
        std::fprintf(stderr, "show_bench: no headless device\n");
        return 1;
    }
    if (mode == "startup")
        return startup();
    if (mode == "real")
        return real(127500);
    if (mode == "frames")
        return frames();
    std::fprintf(stderr, "show_bench: unknown mode %s\n", mode.c_str());
    return 2;
}
