// The main loop: each pass handles one window message or renders one frame.
//
// Besides the show's own keys (Escape and m, which the window procedure handles) the loop
// answers the watching keys itself, before the message goes on to the procedure:
//   Space        pause / resume: the music and the picture hold together
//   Left, Right  one order back / forward (from the start of the order the picture is in)
//   Home         back to the start of the song
//   F1, Tab      the overlay: order:row, scene, frames per second, frame time
//   F12          writes the frame on the screen as a PNG
//   F11, Alt+Enter  window / desktop full screen
// None of them changes anything until it is pressed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/window.h"

// With music off the show ends after the first frame past this time.
constexpr uint32_t kMusicOffRunMs = 267000;  // ms since the loop began (4 min 27 s)
constexpr int32_t kPositionMusicOff = -1;
constexpr int32_t kPositionStopped = -2;

// lParam bit of a key message: Alt was held (the show's design calls it the context code).
constexpr int64_t kKeyAltDown = int64_t{1} << 29;
// lParam bit of a key message: the key was already down (a repeat).
constexpr int64_t kKeyRepeat = int64_t{1} << 30;

// What a key asks of the loop.
enum class WatchKey {
    None,
    Pause,
    OrderBack,
    OrderForward,
    ToStart,
    Overlay,
    SaveFrame,
    Fullscreen,
};
// The watching key for a key-down message's virtual key and lParam. A held key repeats only
// the order jumps.
WatchKey watchKeyFor(uint64_t virtualKey, int64_t lParam);

// What the overlay shows besides the song position, measured by the loop.
struct FrameStats {
    double framesPerSecond = 0.0;  // over the last second or so
    double frameMs = 0.0;          // ms between the last two frames
};

// What the loop reads and drives; the show's binding is ShowLoopSource (show_loop.h).
class LoopSource {
public:
    virtual ~LoopSource() = default;
    // Takes the next message without waiting.
    virtual bool peekMessage(lv::os::QueuedMessage& message) = 0;
    // Translates and dispatches a message taken by peekMessage.
    virtual void dispatch(const lv::os::QueuedMessage& message) = 0;
    // The music player's position: show time in ms, kPositionMusicOff or kPositionStopped.
    virtual int32_t musicPosition() = 0;
    // The system timer, ms (wraps at 2^32).
    virtual uint32_t now() = 0;
    // Renders and presents the frame for show time t; `overlay` is non-null while the overlay
    // is on.
    virtual void renderFrame(uint32_t t, const FrameStats* overlay) = 0;
    // Holds or releases the music (with music off: nothing).
    virtual void pauseMusic(bool paused) = 0;
    // Makes the music play on from `ms`, also after the song stopped (with music off: nothing).
    virtual void seekMusic(uint32_t ms) = 0;
    // Writes the frame last rendered as a picture file.
    virtual void saveFrame() = 0;
    // Switches between the window and desktop full screen.
    virtual void toggleFullscreen() = 0;
    // Shows the frame last rendered again (a paused pass: the window may have changed size).
    virtual void presentAgain() = 0;
    // A paused pass is over and nothing else is to be done just now.
    virtual void idle() = 0;
};

struct LoopOptions {
    uint32_t loopStart = 0;  // the timer's value when the loop's clock starts, ms
    bool loop = false;       // at the end start again from the beginning instead of stopping
    // The show time of each order's first row, ms, in order; empty = no order jumps.
    std::vector<uint32_t> orderStartMs;
};

// The order the picture at show time t is in: rows switch half a row early, so does the order.
// 0 before the first start; the last order past the last start.
int32_t orderAt(const std::vector<uint32_t>& orderStartMs, uint32_t t);

// Runs until the quit message is taken, the song stops, or (music off) the run time is over;
// with options.loop the last two start the show again from its beginning.
void runMainLoop(LoopSource& source, const LoopOptions& options);
