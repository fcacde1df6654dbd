// The main loop's source in the show: the window system's queue, the music player, the
// system timer and the frame composition.
#pragma once

#include "app/main_loop.h"

class ShowLoopSource : public LoopSource {
public:
    bool peekMessage(lv::os::QueuedMessage& message) override;
    void dispatch(const lv::os::QueuedMessage& message) override;
    int32_t musicPosition() override;
    uint32_t now() override;
    void renderFrame(uint32_t t) override;
};
