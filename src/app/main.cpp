// The show's entry: command line, settings, window and device, loading, the main loop, shutdown.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/setup_dialog.h"
#include "app/show_loop.h"
#include "audio/music_player.h"
#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/os/dialog.h"
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "platform/os/window.h"
#include "resources/resource_pack.h"
#include "show/startup.h"

namespace {

[[noreturn]] void badCommandLine(const std::string& reason) {
    fail(Failure::BadCommandLine, {reason + " (lumenvale --help lists the options)"});
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything allocates much or starts a thread: the renderer's per-draw buffers are
    // then reused from frame to frame instead of being returned and faulted in again.
    lv::os::keepHeapForRendering();
    // Before the first window: its GL library reads how many threads it may start.
    lv::gpu::fitDriverThreadsToLimit();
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
    // A start row is a command-line value like any other: it is refused before any window
    // opens, so the pattern data is read from the pack first.
    if (line.start) {
        // Without decoding ahead: its threads would still be at work when the display is opened
        // below, and the display's set-up starts helper processes (the session bus's) whose
        // child of fork() can hang on a lock one of them held. The first request starts it.
        ResourcePack::prefetch();
        if (!checkStartPosition(*PatternSync::instance(), *line.start, &error))
            badCommandLine(error);
    }
    if (line.display != 0) {
        const int32_t displays = lv::os::displayCount();
        if (displays > 0 && line.display >= displays) {
            badCommandLine("--display " + std::to_string(line.display) +
                           ": the monitors are 0 to " + std::to_string(displays - 1));
        }
        lv::os::useDisplay(line.display);
    }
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

    // The pack is read and decoded while the window and the device are made, and its pictures
    // and meshes are decoded as soon as it is there.
    ResourcePack::prefetch(predecodeInStartupOrder);
    lv::os::Window* window =
        createMainWindow(demoSettings.width, demoSettings.height, demoSettings.fullscreen);
    if (GraphicsDevice::instance()->create(window, demoSettings.width, demoSettings.height,
                                           demoSettings.fullscreen,
                                           demoSettings.refreshRate) != kResultOk) {
        fail(Failure::NoGraphicsDevice, {}, GraphicsDevice::instance()->failureReason());
    }
    lv::os::showWindow(window);
    lv::os::updateWindow(window);
    if (demoSettings.fullscreen) {
        lv::os::showCursor(false);
    }

    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    // A box shown from here on (a failing entry, an effect that does not compile) gives the
    // window its last picture back when it closes.
    lv::os::setRepaint([] {
        if (lv::gpu::Device* shown = GraphicsDevice::instance()->device())
            shown->present();
    });
    device->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
    device->present();

    const uint32_t startMs = runStartupSequence(StartupOptions{}, line.start);

    // With music off the clock is the timer since the loop began: a start position moves that
    // beginning back, so the first frame's show time is the position's.
    const uint32_t loopStart = lv::os::timeGetTime() - startMs;
    MusicPlayer* player = MusicPlayer::instance();
    PatternSync::instance();
    player->unmute();

    ShowLoopSource source(window, demoSettings.fullscreen);
    LoopOptions options;
    options.loopStart = loopStart;
    options.loop = line.loop;
    options.orderStartMs = orderStartTimes(*PatternSync::instance());
    runMainLoop(source, options);

    lv::os::setRepaint(nullptr);
    runShutdown();
    lv::os::unregisterClass(kWindowClassName);
    lv::os::quit();
    return 0;
}
