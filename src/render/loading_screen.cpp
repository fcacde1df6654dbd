/*
 * Each advance() call moves the loading picture on one step, draws it centred over black and
 * presents it before returning. The step is kept in the object between calls, and a step that
 * flickers blocks the caller for both sleeps, 75 ms with the default sleep.
 */
#include "render/loading_screen.h"

#include <cstdio>

#include "core/graphics_device.h"
#include "platform/os/system.h"
#include "render/screen_quad.h"
#include "resources/assets.h"

namespace {

constexpr int32_t kLastStep = 7;
constexpr uint32_t kFlickerNewMs = 50;  // the new image, before the old one flashes back
constexpr uint32_t kFlickerOldMs = 25;  // the old image, before the new one settles

}  // namespace

std::string loadingImageEntry(int step) {
    char name[32];
    std::snprintf(name, sizeof(name), "load%02d.png", step);
    return name;
}

LoadingScreen::LoadingScreen() : sleep([](uint32_t ms) { lv::os::sleep(ms); }) {
    for (int i = 0; i < 8; ++i) images[i] = textureFromPack(loadingImageEntry(i).c_str());
    effect = effectFromPack("Scene.fx", EffectFailure::Ignore);
}

LoadingScreen::LoadingScreen(lv::fx::Effect* effect, const std::array<lv::gpu::Texture*, 8>& images)
    : effect(effect), images(images), sleep([](uint32_t ms) { lv::os::sleep(ms); }) {}

void LoadingScreen::advance() {
    GraphicsDevice* graphics = GraphicsDevice::instance();
    graphics->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);

    // 512 x 256 centred on the requested screen size.
    const int32_t left = graphics->width() / 2 - 256;
    const int32_t right = graphics->width() / 2 + 256;
    const int32_t top = graphics->height() / 2 - 128;
    const int32_t bottom = graphics->height() / 2 + 128;

    // Set once the steps have run out: from -1, the eighth call reaches 7, and the ninth gets 8,
    // is clamped back to 7 and counts as held.
    bool held = false;
    progress = progress + 1;
    if (progress < 0)
        progress = 0;
    if (progress > kLastStep) {
        progress = kLastStep;
        held = true;
    }

    auto show = [&](int32_t image) {
        graphics->beginScene();
        drawScreenRect(effect, images[image], left, top, right, bottom, 0.0f, 1.0f, 0.0f, 1.0f);
        graphics->endScene();
        graphics->present();
    };

    // Step 0 has no earlier picture, so flickering would index images[-1]; a held step has nothing
    // new to reveal, so it is drawn once.
    if (progress == 0 || held) {
        show(progress);
        return;
    }
    // The step flickers: new, old, new.
    show(progress);
    // Moving to step 3 shows picture 3 for 50 ms, 2 for 25 ms, then leaves 3 up.
    sleep(kFlickerNewMs);
    show(progress - 1);
    sleep(kFlickerOldMs);
    show(progress);
}
