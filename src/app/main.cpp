// The show's entry: command line, settings, window and device, loading, the main loop, shutdown.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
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
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "platform/os/window.h"
#include "render/graphics_device.h"
#include "resources/resource_pack.h"

namespace {

[[noreturn]] void badCommandLine(const std::string& reason) {
    std::fprintf(stderr, "lumenvale: %s (lumenvale --help lists the options)\n", reason.c_str());
    fatalExit(2);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything allocates much or starts a thread: the renderer's per-draw buffers are
    // then reused from frame to frame instead of being returned and faulted in again.
    lv::os::keepHeapForRendering();
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, &line, &error))
        badCommandLine(error);
    if (line.help) {
        std::fputs(commandLineUsage(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("lumenvale %s\n", kShowVersion);
        return 0;
    }
    if (!line.packFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(line.packFile, ec))
            badCommandLine("--pack " + line.packFile + ": no such file");
        ResourcePack::overridePath = line.packFile;
    }

    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings = DemoSettings{};
    registerMainWindowClass();

    // A command line that chooses replaces the dialog. In the dialog, Cancel ends the show
    // before anything is made; a dialog that could not open at all (-1) goes on with the
    // defaults.
    if (line.skipsDialog()) {
        demoSettings = settingsFromCommandLine(line, lv::os::desktopSize());
    } else if (lv::os::dialogBox(setupDialogTemplate(), &setupDialogProcedure) == 0) {
        lv::os::unregisterClass(kWindowClassName);
        lv::os::quit();
        return 0;
    }

    // The pack is read and decoded while the window and the device are made.
    ResourcePack::prefetch();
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

    const uint32_t startMs = runStartupSequence(StartupOptions{}, line.start);

    // With music off the clock is the timer since the loop began: a start position moves that
    // beginning back, so the first frame's show time is the position's.
    const uint32_t loopStart = lv::os::timeGetTime() - startMs;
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
