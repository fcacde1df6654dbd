#include "app/show_loop.h"

#include "audio/music_player.h"
#include "platform/os/system.h"
#include "show/show.h"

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

void ShowLoopSource::renderFrame(uint32_t t) {
    ::renderFrame(t);
}
