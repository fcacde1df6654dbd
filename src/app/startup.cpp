#include "app/startup.h"

#include <memory>

#include "audio/music_player.h"
#include "audio/pattern_sync.h"
#include "render/graphics_device.h"
#include "render/loading_screen.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"
#include "timeline/effect.h"
#include "timeline/show.h"

void runStartupSequence(const StartupOptions& options) {
    // The loading screen is the pack's first request: the whole pack is read and decoded here.
    std::unique_ptr<LoadingScreen> loading;
    if (options.loadingScreen) {
        loading = std::make_unique<LoadingScreen>();
        loading->advance();
    }
    assembleShow(loading.get());
    releasePredecoded();  // every scene has its meshes and textures
    if (options.music)
        MusicPlayer::instance()->load();
    if (loading)
        loading->advance();
    // Its textures and effect stay with the asset store until the process ends.
    loading.reset();
    if (options.music)
        MusicPlayer::instance()->play();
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
