// The main loop: each pass handles one window message or renders one frame.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

// With music off the show ends after the first frame past this time.
constexpr uint32_t kMusicOffRunMs = 267000;  // ms since the loop began (4 min 27 s)
constexpr int32_t kPositionMusicOff = -1;
constexpr int32_t kPositionStopped = -2;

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
    virtual void renderFrame(uint32_t t) = 0;
};

// Runs until the quit message is taken, the song stops, or (music off) the run time is over.
// loopStart: the timer's value when the loop's clock starts, ms.
void runMainLoop(LoopSource& source, uint32_t loopStart);
