#include "app/show_loop.h"

#include <cstdio>
#include <ctime>

#include "app/main_window.h"
#include "app/overlay_text.h"
#include "audio/music_player.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/image/image.h"
#include "platform/os/system.h"
#include "show/show.h"
#include "stage/effect.h"
#include "stage/scene_table.h"

namespace {

constexpr int kOverlayScale = 2;   // window pixels per font pixel
constexpr int kOverlayMargin = 8;  // window pixels from the top-left corner
constexpr uint32_t kPausedPassMs = 10;

// "EffectBigCity (City)" for each scene on the screen at t, ", " between them.
std::string scenesAt(uint32_t t) {
    std::string names;
    const auto& scenes = EffectList::instance()->scenes;
    size_t next = 0;
    // The list holds the built rows of the scene table, in the table's order.
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        if (next < scenes.size() && scenes[next]->isActive(t)) {
            if (!names.empty())
                names += ", ";
            names += std::string(row.className) + " (" + row.label + ")";
        }
        ++next;
    }
    return names.empty() ? "no scene" : names;
}

}  // namespace

std::vector<uint32_t> orderStartTimes(const PatternSync& sync) {
    std::vector<uint32_t> starts;
    starts.reserve(kOrderCount);
    for (int32_t order = 0; order < kOrderCount; ++order)
        starts.push_back(static_cast<uint32_t>(sync.songPositionToMs(order, 0)));
    return starts;
}

SongPosition songPositionAt(const PatternSync& sync, uint32_t t) {
    int64_t row = static_cast<int64_t>(static_cast<double>(t) / kRowMs + 0.5);
    for (int32_t order = 0; order < kOrderCount; ++order) {
        const int32_t rows = sync.rowCount(sync.patternAtOrder(order));
        if (row < rows || order == kOrderCount - 1)
            return {order, static_cast<int32_t>(row)};
        row -= rows;
    }
    return {kOrderCount - 1, static_cast<int32_t>(row)};
}

std::vector<std::string> overlayLines(SongPosition position, const std::string& scenes,
                                      const FrameStats& stats) {
    char numbers[64];
    std::snprintf(numbers, sizeof(numbers), "%.1f fps  %.1f ms", stats.framesPerSecond,
                  stats.frameMs);
    return {std::to_string(position.order) + ":" + std::to_string(position.row), scenes, numbers};
}

std::string framePicturePath(const std::string& picturesFolder, const std::string& workingFolder,
                             SongPosition position, const std::string& stamp) {
    const std::string& folder = picturesFolder.empty() ? workingFolder : picturesFolder;
    return folder + "/lumenvale-" + std::to_string(position.order) + "-" +
           std::to_string(position.row) + "-" + stamp + ".png";
}

bool ShowLoopSource::peekMessage(lv::os::QueuedMessage& message) {
    return lv::os::peekMessage(message);
}

void ShowLoopSource::dispatch(const lv::os::QueuedMessage& message) {
    lv::os::translateMessage(message);
    lv::os::dispatchMessage(message);
}

int32_t ShowLoopSource::musicPosition() {
    return MusicPlayer::instance()->position();
}

uint32_t ShowLoopSource::now() {
    return lv::os::timeGetTime();
}

void ShowLoopSource::renderFrame(uint32_t t, const FrameStats* overlay) {
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    // The overlay goes to the device before the frame, which presents it.
    if (overlay != nullptr) {
        const std::vector<std::string> lines =
            overlayLines(songPositionAt(*PatternSync::instance(), t), scenesAt(t), *overlay);
        device->setPresentOverlay(
            overlayRects(lines, kOverlayMargin, kOverlayMargin, kOverlayScale));
        overlayShown_ = true;
    } else if (overlayShown_) {
        device->setPresentOverlay({});
        overlayShown_ = false;
    }
    ::renderFrame(t);
    lastT_ = t;
}

void ShowLoopSource::pauseMusic(bool paused) {
    MusicPlayer::instance()->setPaused(paused);
}

void ShowLoopSource::seekMusic(uint32_t ms) {
    MusicPlayer::instance()->seek(ms);
    // A jump, not a late frame: the rows skipped over played no beat.
    PatternSync::instance()->startOver();
}

void ShowLoopSource::saveFrame() {
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    // The back buffer still holds the frame on the screen, without the overlay.
    const lv::gpu::SurfaceDesc desc = device->backBuffer()->desc();
    const std::vector<uint8_t> pixels = device->readBackBuffer();
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string path =
        framePicturePath(lv::os::picturesDirectory(), lv::os::currentDirectory(),
                         songPositionAt(*PatternSync::instance(), lastT_),
                         std::string(stamp) + "-" + std::to_string(lv::os::timeGetTime() % 1000));
    if (lv::image::writePng(path, desc.width, desc.height, pixels.data())) {
        std::fprintf(stderr, "lumenvale: frame saved to %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "lumenvale: could not write %s\n", path.c_str());
    }
}

void ShowLoopSource::toggleFullscreen() {
    const bool wasFull = lv::os::isFullscreen(window_);
    const bool full = lv::os::toggleFullscreen(window_);
    if (full != wasFull)
        lv::os::showCursor(!full);
    if (wasFull && !full && startedFullscreen_) {
        // A show that began full screen comes back as a window of the mode's size, which may
        // not fit the desktop: it gets the size a window of that mode opens at. (Its size just
        // now may still be the full screen's: the window system answers later.)
        startedFullscreen_ = false;
        const lv::os::Size fit = fitMainWindowClient(demoSettings.width, demoSettings.height,
                                                     lv::os::usableDesktopArea());
        if (fit.width != demoSettings.width || fit.height != demoSettings.height)
            lv::os::resizeWindow(window_, fit.width, fit.height);
    }
}

void ShowLoopSource::presentAgain() {
    GraphicsDevice::instance()->device()->present();
}

void ShowLoopSource::idle() {
    lv::os::sleep(kPausedPassMs);
}
