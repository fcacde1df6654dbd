// The music player: plays the track from the pack and is the show's clock while music is on.
// With demoSettings.music false every operation does nothing and position() answers -1.
#pragma once

#include <cstdint>

#include "platform/sound/sound.h"

class MusicPlayer {
public:
    static MusicPlayer* instance();
    static void destroy();  // frees the player (after shutdown())

    MusicPlayer();
    void load();
    void play();
    void unmute();
    void toggleMute();
    // Show time in ms; -1 when music is off; -2 once the song has stopped playing.
    int32_t position();
    void shutdown();

    lv::sound::SystemHandle system = 0;
    lv::sound::SoundHandle sound = 0;
    lv::sound::ChannelHandle channel = 0;
    uint32_t version = 0;
    bool muted = false;
};
