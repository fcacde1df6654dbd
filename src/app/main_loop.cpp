#include "app/main_loop.h"

void runMainLoop(LoopSource& source, uint32_t loopStart) {
    lv::os::QueuedMessage message;
    bool quit = false;
    while (message.message != lv::os::MsgQuit && !quit) {
        // Messages come first: a pass that handles one renders nothing.
        if (source.peekMessage(message)) {
            source.dispatch(message);
            continue;
        }
        const int32_t position = source.musicPosition();
        if (position == kPositionStopped) {
            quit = true;
            continue;
        }
        uint32_t t = static_cast<uint32_t>(position);
        if (position == kPositionMusicOff) {
            // Unsigned difference, so a timer that wrapped since loopStart still counts on.
            t = source.now() - loopStart;
            if (t > kMusicOffRunMs) {
                quit = true;  // the frame for this time is still drawn
            }
        }
        source.renderFrame(t);
    }
}
