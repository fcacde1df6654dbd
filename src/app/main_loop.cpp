#include "app/main_loop.h"

#include <algorithm>

#include "audio/pattern_sync.h"

WatchKey watchKeyFor(uint64_t virtualKey, int64_t lParam) {
    const bool repeat = (lParam & kKeyRepeat) != 0;
    switch (virtualKey) {
        case lv::os::KeyLeft:
            return WatchKey::OrderBack;
        case lv::os::KeyRight:
            return WatchKey::OrderForward;
        default:
            break;
    }
    // The others are switches: a held key must not flip them back and forth.
    if (repeat)
        return WatchKey::None;
    switch (virtualKey) {
        case lv::os::KeySpace:
            return WatchKey::Pause;
        case lv::os::KeyHome:
            return WatchKey::ToStart;
        case lv::os::KeyF1:
        case lv::os::KeyTab:
            return WatchKey::Overlay;
        case lv::os::KeyF1 + 10:  // F11
            return WatchKey::Fullscreen;
        case lv::os::KeyF1 + 11:  // F12
            return WatchKey::SaveFrame;
        case lv::os::KeyReturn:
            return (lParam & kKeyAltDown) != 0 ? WatchKey::Fullscreen : WatchKey::None;
        default:
            return WatchKey::None;
    }
}

int32_t orderAt(const std::vector<uint32_t>& orderStartMs, uint32_t t) {
    // The picture shows a row from half a row before its start (PatternSync::update).
    const double shown = static_cast<double>(t) + kRowMs / 2.0;
    const auto after = std::upper_bound(
        orderStartMs.begin(), orderStartMs.end(), shown,
        [](double value, uint32_t start) { return value < static_cast<double>(start); });
    return std::max<int32_t>(0, static_cast<int32_t>(after - orderStartMs.begin()) - 1);
}

namespace {

// Frames per second over stretches of at least this long.
constexpr uint32_t kRateSpanMs = 500;

class FrameMeter {
public:
    void frameAt(uint32_t now) {
        if (frames_ > 0) {
            stats_.frameMs = static_cast<double>(now - last_);
        } else {
            spanStart_ = now;
        }
        last_ = now;
        ++frames_;
        const uint32_t span = now - spanStart_;
        if (span >= kRateSpanMs) {
            stats_.framesPerSecond = 1000.0 * static_cast<double>(frames_ - spanFirst_) / span;
            spanStart_ = now;
            spanFirst_ = frames_;
        }
    }
    const FrameStats& stats() const { return stats_; }

private:
    FrameStats stats_;
    uint32_t last_ = 0;       // timer ms of the latest frame
    uint32_t spanStart_ = 0;  // timer ms where the current stretch began
    uint64_t frames_ = 0;
    uint64_t spanFirst_ = 0;  // frames_ when the current stretch began
};

}  // namespace

void runMainLoop(LoopSource& source, const LoopOptions& options) {
    const std::vector<uint32_t>& starts = options.orderStartMs;
    lv::os::QueuedMessage message;
    uint32_t loopStart = options.loopStart;
    bool quit = false;
    bool paused = false;
    bool overlay = false;
    bool rendered = false;  // a frame is on the screen
    uint32_t lastT = 0;     // show time of the latest frame, ms
    uint32_t pausedT = 0;   // show time the pause holds, ms
    bool stale = false;     // paused: the held frame is to be rendered again (a jump, the overlay)
    FrameMeter meter;

    // Music, the music-off clock and the held time all move; the scenes' memories of the beats
    // follow from the show time of the next frame.
    const auto jumpTo = [&](uint32_t ms) {
        source.seekMusic(ms);
        loopStart = source.now() - ms;
        pausedT = ms;
        lastT = ms;
        stale = true;
    };

    while (message.message != lv::os::MsgQuit && !quit) {
        // Messages come first: a pass that handles one renders nothing.
        if (source.peekMessage(message)) {
            if (message.message == lv::os::MsgKeyDown) {
                switch (watchKeyFor(message.wParam, message.lParam)) {
                    case WatchKey::Pause:
                        if (!rendered)
                            break;  // nothing on the screen to hold yet
                        paused = !paused;
                        if (paused) {
                            pausedT = lastT;
                            stale = true;
                            source.pauseMusic(true);
                        } else {
                            source.pauseMusic(false);
                            loopStart = source.now() - pausedT;
                        }
                        break;
                    case WatchKey::OrderBack:
                        if (!starts.empty())
                            jumpTo(starts[static_cast<size_t>(
                                std::max(0, orderAt(starts, lastT) - 1))]);
                        break;
                    case WatchKey::OrderForward:
                        if (!starts.empty()) {
                            const size_t next = static_cast<size_t>(orderAt(starts, lastT)) + 1;
                            if (next < starts.size())
                                jumpTo(starts[next]);
                        }
                        break;
                    case WatchKey::ToStart:
                        jumpTo(0);
                        break;
                    case WatchKey::Overlay:
                        overlay = !overlay;
                        stale = true;
                        break;
                    case WatchKey::SaveFrame:
                        if (rendered)
                            source.saveFrame();
                        break;
                    case WatchKey::Fullscreen:
                        source.toggleFullscreen();
                        break;
                    case WatchKey::None:
                        break;
                }
            }
            source.dispatch(message);
            continue;
        }
        uint32_t t = pausedT;
        if (paused && !stale) {
            // The same show time gives the same picture: showing it again is enough.
            source.presentAgain();
            source.idle();
            continue;
        }
        if (!paused) {
            const int32_t position = source.musicPosition();
            if (position == kPositionStopped) {
                if (options.loop) {
                    jumpTo(0);
                } else {
                    quit = true;
                }
                continue;
            }
            t = static_cast<uint32_t>(position);
            if (position == kPositionMusicOff) {
                const uint32_t now = source.now();
                // Unsigned difference, so a timer that wrapped since loopStart still counts on.
                t = now - loopStart;
                if (t > kMusicOffRunMs) {
                    // The frame for this time is still drawn.
                    if (options.loop) {
                        loopStart = now;
                    } else {
                        quit = true;
                    }
                }
                meter.frameAt(now);
            } else {
                meter.frameAt(source.now());
            }
        }
        source.renderFrame(t, overlay ? &meter.stats() : nullptr);
        rendered = true;
        stale = false;
        lastT = t;
        if (paused)
            source.idle();
    }
}
