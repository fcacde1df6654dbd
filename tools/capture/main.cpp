// lumenvale-capture: renders the show offscreen, frame by frame on a clock of its own, to PNG
// stills, to a video with its sound, or to a storyboard sheet of every order. The same show code
// as the real thing, on a headless device.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/pattern_sync.h"
#include "capture_files.h"
#include "capture_options.h"
#include "capture_video.h"
#include "contact_sheet.h"
#include "core/demo_settings.h"
#include "core/fatal.h"
#include "core/graphics_device.h"
#include "core/version.h"
#include "platform/gpu/device.h"
#include "platform/image/image.h"
#include "platform/os/heap.h"
#include "platform/os/system.h"
#include "platform/sound/sound.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"
#include "show/startup.h"
#include "show_capture.h"
#include "video_writer.h"

namespace {

// The track's length in ms, or -1 when it does not decode.
int64_t trackLengthMs() {
    PackEntry& track = ResourcePack::instance()->find(kTrackEntry);
    lv::sound::TrackInfo info;
    if (!lv::sound::probeOgg(track.data, track.size, &info))
        return -1;
    return static_cast<int64_t>(info.frames * 1000u / uint64_t(info.rate));
}

bool makeDirectories(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        *error = "cannot create " + dir + ": " + ec.message();
    return !ec;
}

int captureStills(const CaptureOptions& options) {
    std::string error;
    if (!makeDirectories(options.outDir, &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n", error.c_str());
        return 1;
    }
    // In ascending order, so each still's pre-roll starts from frames no later than its own.
    std::vector<uint32_t> times = options.stillTimes;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    ShowCapture capture(options.gridFps());
    PngWriterPool pool(options.width, options.height);
    size_t done = 0;
    Progress progress(times.size(), "stills");
    for (; done < times.size() && stopSignal() == 0 && !pool.failed(); ++done) {
        const uint32_t t = times[done];
        char name[32];
        std::snprintf(name, sizeof name, "frame_%07u.png", t);
        pool.add(options.outDir + "/" + name, capture.frame(t));
        // One still needs no line of its own.
        if (times.size() > 1)
            progress.update(done + 1);
    }
    progress.end();
    if (!pool.finish()) {
        std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", pool.error().c_str());
        return 1;
    }
    if (stopSignal() != 0) {
        std::fprintf(stderr, "lumenvale-capture: stopped after %zu of %zu pictures\n", done,
                     times.size());
        return 128 + stopSignal();
    }
    std::fprintf(stderr, "lumenvale-capture: %zu pictures in %s (%llu pre-roll frames at %d fps)\n",
                 times.size(), options.outDir.c_str(),
                 static_cast<unsigned long long>(capture.prerollCount()), capture.fps());
    return 0;
}

int captureSheet(const CaptureOptions& options) {
    const std::filesystem::path out(options.sheetFile);
    std::string error;
    if (out.has_parent_path() && !makeDirectories(out.parent_path().string(), &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n", error.c_str());
        return 1;
    }
    const std::vector<SheetTile> tiles = sheetTiles(*PatternSync::instance(), options.gridFps());
    const SheetLayout layout =
        sheetLayout(options.width, options.height, static_cast<int>(tiles.size()));
    ShowCapture capture(options.gridFps());
    const std::vector<uint8_t> sheet = renderSheet(capture, tiles, layout);
    if (!lv::image::writePng(options.sheetFile, layout.width(), layout.height(), sheet.data())) {
        std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", options.sheetFile.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "lumenvale-capture: wrote %s (%zu tiles of %dx%d, %d x %d, %llu pre-roll frames "
                 "at %d fps)\n",
                 options.sheetFile.c_str(), tiles.size(), layout.tileWidth, layout.tileHeight,
                 layout.columns, layout.rows,
                 static_cast<unsigned long long>(capture.prerollCount()), capture.fps());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything allocates much or starts a thread: the renderer's per-draw buffers are
    // then reused from frame to frame instead of being returned and faulted in again.
    lv::os::keepHeapForRendering();
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n\n%s", error.c_str(), captureUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lumenvale-capture %s\n", kShowVersion);
        return 0;
    }
    installStopSignals();
    if (options.mode() == CaptureMode::Join)
        return joinSegments(options);

    // A video name ffmpeg would refuse is refused now, not after rendering every frame.
    if (options.mode() == CaptureMode::Video && !options.pngFrames && commandOnPath("ffmpeg") &&
        !videoContainerKnown(options.outFile)) {
        std::fprintf(stderr,
                     "lumenvale-capture: %s: the video is written as H.264 with AAC sound, in a "
                     ".mp4, .mkv, .mov or .m4v file; give one of those names, or --png-frames\n",
                     options.outFile.c_str());
        return 2;
    }

    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.width = options.width;
    demoSettings.height = options.height;
    demoSettings.fullscreen = false;
    demoSettings.music = false;  // the clock is the frame number; the sound is muxed afterwards
    installCaptureClock();

    ResourcePack::prefetch();  // read while the device is made
    if (options.mode() == CaptureMode::Stills) {
        // Past the track's end the show has ended: there is nothing but black to capture.
        const int64_t end = trackLengthMs();
        const uint32_t last =
            *std::max_element(options.stillTimes.begin(), options.stillTimes.end());
        if (end >= 0 && last >= end) {
            std::fprintf(stderr, "lumenvale-capture: --at %u is past the show's end at %lld ms\n",
                         last, static_cast<long long>(end));
            return 2;
        }
    }
    if (options.mode() == CaptureMode::Video) {
        // A run over jobs only hands out spans and joins them: no device, no show of its own.
        const int overJobs = captureVideoOverJobs(options);
        if (overJobs >= 0)
            return overJobs;
    }
    if (GraphicsDevice::instance()->createHeadless(options.width, options.height) != kResultOk) {
        std::fprintf(stderr, "lumenvale-capture: directx init failed! (no headless GL device)\n");
        return 1;
    }
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});

    int result = 0;
    switch (options.mode()) {
        case CaptureMode::Stills:
            result = captureStills(options);
            break;
        case CaptureMode::Video:
            result = captureVideo(options);
            break;
        case CaptureMode::Sheet:
            result = captureSheet(options);
            break;
        case CaptureMode::Join:  // needs no device: handled above
            break;
    }
    runShutdown();
    return result;
}
