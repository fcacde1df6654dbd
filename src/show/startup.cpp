#include "show/startup.h"

#include <cstdio>
#include <memory>
#include <string>

#include "audio/music_player.h"
#include "audio/pattern_sync.h"
#include "core/fatal.h"
#include "core/graphics_device.h"
#include "render/loading_screen.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"
#include "show/show.h"
#include "show/start_position.h"
#include "stage/effect.h"
#include "stage/scene_table.h"

uint32_t runStartupSequence(const StartupOptions& options, std::optional<SongPosition> start) {
    // The loading screen is the pack's first request: the whole pack is read and decoded here.
    std::unique_ptr<LoadingScreen> loading;
    if (options.loadingScreen) {
        loading = std::make_unique<LoadingScreen>();
        loading->advance();
    }
    assembleShow(loading.get());
    uint32_t startMs = 0;
    if (start) {
        // The pattern data is known only now; a bad row is still the command line's fault.
        std::string error;
        if (!checkStartPosition(*PatternSync::instance(), *start, &error)) {
            fail(Failure::BadCommandLine, {error});
        }
        startMs = static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(*start));
        MusicPlayer::instance()->startMs = startMs;
    }
    releasePredecoded();  // every scene has its meshes and textures
    if (options.music)
        MusicPlayer::instance()->load();
    if (loading)
        loading->advance();
    // Its textures and effect stay with the asset store until the process ends.
    loading.reset();
    if (options.music)
        MusicPlayer::instance()->play();
    return startMs;
}

std::vector<std::string> startupEntryOrder(bool loadingScreen) {
    std::vector<std::string> order;
    for (int step = 0; loadingScreen && step < 8; ++step) order.push_back(loadingImageEntry(step));
    for (const SceneRow& row : sceneTable()) {
        if (row.built())
            order.insert(order.end(), row.entries.begin(), row.entries.end());
    }
    for (const LogoRow& logo : kLogoTable) order.push_back(logo.file);
    return order;
}

void predecodeInStartupOrder(const ResourcePack& pack) {
    startPredecoding(pack, startupEntryOrder(true));
}

void predecodeInStartupOrderWithoutLoadingScreen(const ResourcePack& pack) {
    startPredecoding(pack, startupEntryOrder(false));
}

void runShutdown() {
    freePostProcessor();
    MusicPlayer::instance()->shutdown();
    MusicPlayer::destroy();
    PatternSync::destroy();
    EffectList::destroy();
    forgetPredecoded();  // it points into the pack's entries
    ResourcePack::destroy();
    GraphicsDevice::destroy();
}
