// The show's entry: settings, window and device, loading, the main loop, shutdown.
#include "app/demo_settings.h"
#include "app/fatal.h"
#include "app/main_window.h"
#include "app/setup_dialog.h"
#include "app/show_loop.h"
#include "app/startup.h"
#include "audio/music_player.h"
#include "audio/pattern_sync.h"
#include "platform/gpu/device.h"
#include "platform/os/dialog.h"
#include "platform/os/system.h"
#include "platform/os/window.h"
#include "render/graphics_device.h"

int main() {
    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings = DemoSettings{};
    registerMainWindowClass();

    // Cancel ends the show before anything is made; a dialog that could not open at all (-1)
    // goes on with the defaults.
    if (lv::os::dialogBox(setupDialogTemplate(), &setupDialogProcedure) == 0) {
        lv::os::unregisterClass(kWindowClassName);
        lv::os::quit();
        return 0;
    }

    lv::os::Window* window = createMainWindow(demoSettings.width, demoSettings.height);
    if (GraphicsDevice::instance()->create(window, demoSettings.width, demoSettings.height,
                                           demoSettings.fullscreen,
                                           demoSettings.refreshRate) != kResultOk) {
        fatalError("directx init failed!", "OOPS", lv::os::MessageBoxOk, 1);
    }
    lv::os::showWindow(window);
    lv::os::updateWindow(window);
    if (demoSettings.fullscreen) {
        lv::os::showCursor(false);
    }

    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    device->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
    device->present();

    runStartupSequence();

    const uint32_t loopStart = lv::os::timeGetTime();
    MusicPlayer* player = MusicPlayer::instance();
    PatternSync::instance();
    player->unmute();

    ShowLoopSource source;
    runMainLoop(source, loopStart);

    runShutdown();
    lv::os::unregisterClass(kWindowClassName);
    lv::os::quit();
    return 0;
}
