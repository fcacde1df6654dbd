#include "show/show.h"

#include <cstddef>  // audio/pattern_sync.h uses size_t without it
#include <string>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/gpu/checks.h"
#include "render/loading_screen.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "resources/assets.h"
#include "resources/resource_pack.h"
#include "show/scene_factories.h"
#include "stage/effect.h"
#include "stage/scene_table.h"

const LogoRow kLogoTable[kLogoCount] = {
    {"quorvell.png", 13, 16}, {"logo.png", 26, 27},    {"osterlin.png", 61, 61},
    {"dastrune.png", 62, 62}, {"vintral.png", 63, 63},
};

ShowFrameObjects& showFrameObjects() {
    static ShowFrameObjects objects;
    return objects;
}

int logoForOrder(int32_t order) {
    for (int i = 0; i < kLogoCount; ++i) {
        if (order >= kLogoTable[i].firstOrder && order <= kLogoTable[i].lastOrder)
            return i;
    }
    return -1;
}

void assembleShow(LoadingScreen* loading) {
    // Everything the scenes load from must exist before the first scene is made.
    GraphicsDevice::instance();
    ResourcePack::instance();
    EffectList* list = EffectList::instance();
    // The pattern data is needed before the first window is computed.
    const PatternSync& sync = *PatternSync::instance();

    if constexpr (lv::gpu::kChecks) {
        std::string problems;
        for (const std::string& line : sceneFactoryMismatches(sceneTable(), sceneFactories()))
            problems += "\n  " + line;
        if (!problems.empty())
            lv::gpu::checkFailed("the scene table and its factories disagree:" + problems);
    }

    for (const SceneRow& row : sceneTable()) {
        // Without checks a built row that no factory names is left out like a row not built.
        const SceneFactory make = sceneFactory(row);
        if (make != nullptr) {
            const SceneSpan& first = row.windows.front();
            std::unique_ptr<Effect> made =
                make(windowStartMs(sync, first.from), windowEndMs(sync, first.to));
            Effect* scene = made.get();
            // The list owns its scenes from here on and deletes them in list order.
            list->add(std::move(made));
            // Further windows are set directly, after construction.
            for (size_t w = 1; w < row.windows.size(); ++w) {
                scene->windowStart[w] = windowStartMs(sync, row.windows[w].from);
                scene->windowEnd[w] = windowEndMs(sync, row.windows[w].to);
            }
        }
        if (loading)
            loading->advance();
    }

    ShowFrameObjects& frame = showFrameObjects();
    frame.postProcessor = new PostProcessor();
    for (int i = 0; i < kLogoCount; ++i) frame.logos[i] = textureFromPack(kLogoTable[i].file);
    frame.overlayEffect = effectFromPack("city.fx", EffectFailure::Ignore);
}

void renderFrame(uint32_t t) {
    PatternSync* sync = PatternSync::instance();
    GraphicsDevice* graphics = GraphicsDevice::instance();
    ShowFrameObjects& frame = showFrameObjects();
    PostProcessor& chain = *frame.postProcessor;

    sync->update(t);
    graphics->beginScene();
    chain.beginFrame();
    EffectList::instance()->renderActive();
    for (const PostPass& step : kPostPassList) {
        chain.runPass(step.source, step.scene, step.target, step.effect);
    }
    chain.endFrame();

    // Over the processed picture, so the logos stay sharp.
    const int logo = logoForOrder(sync->currentOrder());
    if (logo >= 0) {
        drawScreenQuad(frame.overlayEffect, frame.logos[logo], "RenderNoLightAlpha", true);
    }
    graphics->endScene();
    graphics->present();
}

void freePostProcessor() {
    ShowFrameObjects& frame = showFrameObjects();
    delete frame.postProcessor;
    frame.postProcessor = nullptr;
}
