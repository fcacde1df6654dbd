// Frame cost of every built scene of the scene table, at the song positions its golden frames
// keep: the scene alone (its draws into chain target 0, one copy to the back buffer, read-back)
// against the show's whole frame (the same draws, the eleven chain passes, the logos, read-back),
// interleaved over several rounds with that frame as the chain made it when it cleared every target
// before every pass ("clearing all"; the same pixels). Ratios are to the scene alone, of medians.
// Each run's CPU time (all threads) is printed beside the wall times: on the shared machine it
// counts the work without the waits for other processes. Run by hand from build/bench, where the
// pack is:
//
//   ./bench/scenes/scene_bench [--size WxH] [--rounds N] [--scene NAME[,NAME...]] [--default-heap]
//
// It sets the heap as the show does (platform/os/heap.h) unless --default-heap is given.
// --scene keeps the scenes named, each by its label ("LightWall") or its class name
// ("EffectTunnel"). With two or more, their whole frames are also timed against each other,
// interleaved in the same rounds, and each one's frame rate is given as a share of the first's.
// Without --size it runs itself once at 640 x 360 and once at 1280 x 720 (one device a process).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "show/show.h"
#include "show/startup.h"
#include "stage/effect.h"
#include "stage/scene_table.h"

namespace {

// The frame budget at each size the show is asked to hold: 60 fps at 640 x 360, 30 fps at
// 1280 x 720 (the larger of the two for any other size).
double budgetMs(int width) {
    return width <= 640 ? 1000.0 / 60.0 : 1000.0 / 30.0;
}

lv::gpu::Device& device() {
    return *GraphicsDevice::instance()->device();
}

// The scene's own work: its draws into chain target 0 (after the depth clear every frame leaves
// for the scenes), one copy of that target to the back buffer, and the read-back.
void sceneAlone(uint32_t t) {
    PostProcessor& chain = *showFrameObjects().postProcessor;
    GraphicsDevice* graphics = GraphicsDevice::instance();
    PatternSync::instance()->update(t);
    graphics->beginScene();
    chain.beginFrame();
    device().clear(lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
    EffectList::instance()->renderActive();
    device().setRenderTarget(chain.backBuffer);
    drawScreenQuad(chain.sceneEffect, chain.targetTextures[0].get(), "RenderNoLight", true);
    chain.backBuffer = nullptr;
    chain.vertexBuffer.reset();
    graphics->endScene();
    device().readBackBuffer();
}

// The show's frame as it plays, and the read-back.
void fullFrame(uint32_t t) {
    renderFrame(t);
    device().readBackBuffer();
}

// The show's frame with the clears the chain once made: every target cleared whole, colour and
// depth, before every pass, and the back buffer before the final picture; the same pixels.
void fullFrameClearingAll(uint32_t t) {
    PostProcessor& chain = *showFrameObjects().postProcessor;
    GraphicsDevice* graphics = GraphicsDevice::instance();
    PatternSync* sync = PatternSync::instance();
    auto clearAll = [] {
        device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
    };
    sync->update(t);
    graphics->beginScene();
    chain.beginFrame();
    EffectList::instance()->renderActive();
    for (const PostPass& step : kPostPassList) {
        device().setRenderTarget(chain.targetSurfaces[step.target]);
        clearAll();
        chain.runPass(step.source, step.scene, step.target, step.effect);
    }
    device().setRenderTarget(chain.backBuffer);
    clearAll();
    chain.endFrame();
    const int logo = logoForOrder(sync->currentOrder());
    if (logo >= 0)
        drawScreenQuad(showFrameObjects().overlayEffect, showFrameObjects().logos[logo],
                       "RenderNoLightAlpha", true);
    graphics->endScene();
    graphics->present();
    device().readBackBuffer();
}

// Where `row` stands among the comma-separated labels or class names in `names`: 0 for the
// first, -1 when it is not named (0 for every row when `names` is empty).
int nameIndex(const SceneRow& row, const std::string& names) {
    if (names.empty())
        return 0;
    size_t from = 0;
    for (int index = 0; from <= names.size(); ++index) {
        size_t comma = names.find(',', from);
        if (comma == std::string::npos)
            comma = names.size();
        const std::string name = names.substr(from, comma - from);
        if (name == row.label || name == row.className)
            return index;
        from = comma + 1;
    }
    return -1;
}

// The named scenes' whole frames (every golden position of each) taking turns in each round;
// each scene's frame rate from the median of its frames, and as a share of the first scene's.
void compareScenes(const std::vector<const SceneRow*>& rows, int rounds) {
    std::vector<std::function<double()>> variants;
    std::vector<size_t> sceneOf;
    for (size_t k = 0; k < rows.size(); ++k) {
        for (const SongPosition& at : rows[k]->goldenFrames) {
            const uint32_t t = static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(at));
            variants.push_back([t] { return bench::timeMs([t] { fullFrame(t); }); });
            sceneOf.push_back(k);
        }
    }
    const auto samples = bench::interleave(rounds, variants);
    std::vector<std::vector<double>> perScene(rows.size());
    for (size_t v = 0; v < variants.size(); ++v)
        perScene[sceneOf[v]].insert(perScene[sceneOf[v]].end(), samples[v].begin(),
                                    samples[v].end());
    std::printf("  whole frames interleaved (%d rounds over each scene's positions):\n", rounds);
    const double first = 1000.0 / bench::figuresOf(perScene[0]).median;
    for (size_t k = 0; k < rows.size(); ++k) {
        const bench::Figures f = bench::figuresOf(perScene[k]);
        const double fps = 1000.0 / f.median;
        std::printf("    %-12s %-18s median %6.1f ms  %6.1f fps  %5.2f of %s's\n", rows[k]->label,
                    rows[k]->className, f.median, fps, fps / first, rows[0]->label);
    }
}

// Only the scenes `only` names when it is not empty.
int runOneSize(int width, int height, int rounds, const std::string& only) {
    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.music = false;
    demoSettings.width = width;
    demoSettings.height = height;
    if (GraphicsDevice::instance()->createHeadless(width, height) != kResultOk) {
        std::fprintf(stderr, "scene_bench: no headless device\n");
        return 1;
    }
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    const double budget = budgetMs(width);
    std::printf("%d x %d, %d rounds, budget %.1f ms; min / median ms a frame\n", width, height,
                rounds, budget);
    std::printf("  %-12s %-7s %-14s %-14s %-5s %-5s %-14s %-5s | %-20s %-11s\n", "", "",
                "wall ms:", "", "", "", "", "", "CPU ms (medians):", "ratios");
    std::printf("  %-12s %-7s %-14s %-14s %-5s %-5s %-14s %-5s | %6s %6s %6s %5s %5s\n", "scene",
                "at", "alone min/med", "chain min/med", "ratio", "budgt", "clear-all", "ratio",
                "alone", "chain", "c-all", "chain", "c-all");
    int misses = 0;
    std::vector<const SceneRow*> chosen;
    for (const SceneRow& row : sceneTable()) {
        if (!row.built() || nameIndex(row, only) < 0)
            continue;
        chosen.push_back(&row);
        double worst = 0.0;
        for (const SongPosition& at : row.goldenFrames) {
            const uint32_t t = static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(at));
            for (int i = 0; i < 2; ++i) {  // first use compiles and uploads
                sceneAlone(t);
                fullFrame(t);
                fullFrameClearingAll(t);
            }
            // Each sample is the wall time; the CPU time of the same run goes beside it.
            std::vector<std::vector<double>> cpu(3);
            auto sample = [&cpu, t](int variant, void (*frame)(uint32_t)) {
                double wall = 0.0;
                cpu[variant].push_back(
                    bench::cpuMs([&] { wall = bench::timeMs([&] { frame(t); }); }));
                return wall;
            };
            const auto samples =
                bench::interleave(rounds, {[&] { return sample(0, sceneAlone); },
                                           [&] { return sample(1, fullFrame); },
                                           [&] { return sample(2, fullFrameClearingAll); }});
            const bench::Figures alone = bench::figuresOf(samples[0]);
            const bench::Figures full = bench::figuresOf(samples[1]);
            const bench::Figures old = bench::figuresOf(samples[2]);
            const double cpuAlone = bench::figuresOf(cpu[0]).median;
            const double cpuFull = bench::figuresOf(cpu[1]).median;
            const double cpuOld = bench::figuresOf(cpu[2]).median;
            worst = std::max(worst, full.median);
            char position[16];
            std::snprintf(position, sizeof position, "%d:%02d", at.order, at.row);
            std::printf(
                "  %-12s %-7s %6.1f /%6.1f %6.1f /%6.1f %5.2f %-5s %6.1f /%6.1f %5.2f | "
                "%6.1f %6.1f %6.1f %5.2f %5.2f\n",
                row.label, position, alone.min, alone.median, full.min, full.median,
                full.median / alone.median, full.median <= budget ? "meets" : "OVER", old.min,
                old.median, old.median / alone.median, cpuAlone, cpuFull, cpuOld,
                cpuFull / cpuAlone, cpuOld / cpuAlone);
        }
        misses += worst > budget ? 1 : 0;
    }
    std::printf("  scenes over budget (worst median): %d\n", misses);
    if (chosen.size() >= 2 && !only.empty()) {
        std::stable_sort(chosen.begin(), chosen.end(), [&](const SceneRow* a, const SceneRow* b) {
            return nameIndex(*a, only) < nameIndex(*b, only);
        });
        compareScenes(chosen, rounds);
    }
    std::fflush(stdout);
    runShutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, rounds = 7;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0)
            only = argv[i + 1];
        if (std::strcmp(argv[i], "--size") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    bool defaultHeap = false;
    for (int i = 1; i < argc; ++i) defaultHeap |= std::strcmp(argv[i], "--default-heap") == 0;
    // The show's own heap settings, so the frames cost what they cost in the show; with
    // --default-heap the C library's, to compare.
    if (!defaultHeap)
        lv::os::keepHeapForRendering();
    if (width > 0 && height > 0)
        return runOneSize(width, height, rounds, only);
    int status = 0;
    for (const char* size : {"640x360", "1280x720"}) {
        const std::string command = std::string("'") + argv[0] + "' --size " + size + " --rounds " +
                                    std::to_string(rounds) +
                                    (defaultHeap ? " --default-heap" : "") +
                                    (only.empty() ? std::string() : " --scene '" + only + "'");
        status |= std::system(command.c_str());
    }
    return status == 0 ? 0 : 1;
}
