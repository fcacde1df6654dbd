#include "timeline/show.h"

#include <cstddef>  // audio/pattern_sync.h uses size_t without it
#include <vector>

#include "audio/pattern_sync.h"
#include "render/graphics_device.h"
#include "render/loading_screen.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "resources/assets.h"
#include "resources/resource_pack.h"
#include "timeline/effect.h"

// The scenes join the show as their sources land. A scene that is not built yet keeps its row
// (so loading still advances once a row) but draws nothing.
#if __has_include("scenes/effect_big_city.h")
#include "scenes/effect_big_city.h"
#define LV_CITY makeScene<EffectBigCity>
#else
#define LV_CITY nullptr
#endif
#if __has_include("scenes/effect_cube_drill.h")
#include "scenes/effect_cube_drill.h"
#define LV_CUBE_DRILL makeScene<EffectCubeDrill>
#else
#define LV_CUBE_DRILL nullptr
#endif
#if __has_include("scenes/effect_spiral_stair.h")
#include "scenes/effect_spiral_stair.h"
#define LV_SPIRAL_STAIR makeScene<EffectSpiralStair>
#else
#define LV_SPIRAL_STAIR nullptr
#endif
#if __has_include("scenes/effect_text_flow.h")
#include "scenes/effect_text_flow.h"
#define LV_TEXT_FLOW makeScene<EffectTextFlow>
#else
#define LV_TEXT_FLOW nullptr
#endif
#if __has_include("scenes/effect_tunnel.h")
#include "scenes/effect_tunnel.h"
#define LV_TUNNEL makeScene<EffectTunnel>
#else
#define LV_TUNNEL nullptr
#endif
#if __has_include("scenes/effect_interchange.h")
#include "scenes/effect_interchange.h"
#define LV_INTERCHANGE makeScene<EffectInterchange>
#else
#define LV_INTERCHANGE nullptr
#endif
#if __has_include("scenes/effect_wall.h")
#include "scenes/effect_wall.h"
#define LV_WALL makeScene<EffectWall>
#else
#define LV_WALL nullptr
#endif

const LogoRow kLogoTable[kLogoCount] = {
    {"quorvell.png", 13, 16}, {"logo.png", 26, 27},    {"osterlin.png", 61, 61},
    {"dastrune.png", 62, 62}, {"vintral.png", 63, 63},
};

namespace {

using SceneFactory = Effect* (*)(uint32_t startMs, uint32_t endMs);

template <class Scene>
Effect* makeScene(uint32_t startMs, uint32_t endMs) {
    return new Scene(startMs, endMs);
}

// One scene of the show: its first window, and the second one the city comes back in.
struct SceneRow {
    SceneFactory make;
    SongPosition from;
    SongPosition to;
    bool hasSecondWindow = false;
    SongPosition secondFrom{0, 0};
    SongPosition secondTo{0, 0};
};

// In construction order, which is also the order of the scene list and of drawing.
const std::vector<SceneRow>& sceneTable() {
    static const std::vector<SceneRow> table = {
        {LV_CITY, {0, 0}, {16, LastRow}, true, {52, 0}, {65, LastRow}},
        {LV_CUBE_DRILL, {17, 0}, {24, LastRow}},
        {LV_SPIRAL_STAIR, {25, 0}, {27, LastRow}},
        {LV_TEXT_FLOW, {28, 0}, {29, LastRow}},
        {LV_TUNNEL, {30, 0}, {37, LastRow}},
        {LV_INTERCHANGE, {38, 0}, {50, LastRow}},
        {LV_WALL, {51, 0}, {51, LastRow}},
    };
    return table;
}

// runPass arguments: source texture, scene texture, target, pass effect.
struct PassStep {
    int source, scene, target, effect;
};
constexpr PassStep kPassList[11] = {
    {0, 0, 1, 7},  // edge blur: scene picture -> 1
    {1, 1, 0, 6},  // mosaic: 1 -> 0
    {0, 0, 1, 0},  // down-filter to a quarter
    {1, 1, 2, 0},  // down-filter to a sixteenth
    {2, 2, 1, 1},  // bright pass
    {1, 1, 2, 3},  // bloom, vertical
    {2, 2, 1, 2},  // bloom, horizontal
    {1, 1, 2, 3},  // bloom, vertical
    {2, 2, 1, 2},  // bloom, horizontal
    {1, 1, 2, 4},  // up-filter to a quarter
    {2, 0, 1, 5},  // combine bloom (2) with the mosaic picture (0) at full size -> 1
};

uint32_t toMs(const PatternSync& sync, SongPosition position) {
    return static_cast<uint32_t>(sync.songPositionToMs(position));
}

}  // namespace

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

    for (const SceneRow& row : sceneTable()) {
        if (row.make) {
            Effect* scene = row.make(toMs(sync, row.from), toMs(sync, row.to));
            list->add(scene);
            if (row.hasSecondWindow) {
                scene->windowStart[1] = toMs(sync, row.secondFrom);
                scene->windowEnd[1] = toMs(sync, row.secondTo);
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
    for (const PassStep& step : kPassList) {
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
