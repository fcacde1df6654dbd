// The music player: plays the track from the pack and is the show's clock while music is on.
// With demoSettings.music false every operation does nothing and position() answers -1.
#pragma once

#include <cstdint>

#include "platform/sound/sound.h"

// The sound-layer calls the player makes. They go through this table so that a test can watch
// every call (with music off there must be none).
struct SoundCalls {
    lv::sound::Result (*systemCreate)(lv::sound::SystemHandle* system);
    lv::sound::Result (*systemGetVersion)(lv::sound::SystemHandle system, uint32_t* version);
    lv::sound::Result (*systemInit)(lv::sound::SystemHandle system, int maxChannels);
    lv::sound::Result (*systemCreateStream)(lv::sound::SystemHandle system, const void* data,
                                            const lv::sound::StreamInfo& info,
                                            lv::sound::SoundHandle* sound);
    lv::sound::Result (*systemPlaySound)(lv::sound::SystemHandle system,
                                         lv::sound::SoundHandle sound, bool paused,
                                         lv::sound::ChannelHandle* channel);
    lv::sound::Result (*systemUpdate)(lv::sound::SystemHandle system);
    lv::sound::Result (*systemClose)(lv::sound::SystemHandle system);
    lv::sound::Result (*systemRelease)(lv::sound::SystemHandle system);
    lv::sound::Result (*soundRelease)(lv::sound::SoundHandle sound);
    lv::sound::Result (*channelIsPlaying)(lv::sound::ChannelHandle channel, bool* playing);
    lv::sound::Result (*channelGetPosition)(lv::sound::ChannelHandle channel, uint32_t* positionMs);
    lv::sound::Result (*channelSetMute)(lv::sound::ChannelHandle channel, bool mute);
    const char* (*errorString)(lv::sound::Result result);
};
// The real sound layer.
extern const SoundCalls kSoundLayerCalls;

// The oldest sound-layer version the player accepts (4.12.07).
constexpr uint32_t kRequiredSoundVersion = 0x00041207;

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

    // load() with the track's bytes given directly (tests and tools).
    void loadFrom(const void* data, uint32_t size);

    // The calls every player makes; a test may point this elsewhere before constructing one.
    static const SoundCalls* calls;

    lv::sound::SystemHandle system = 0;
    lv::sound::SoundHandle sound = 0;
    lv::sound::ChannelHandle channel = 0;
    uint32_t version = 0;
    bool muted = false;
    uint32_t lastPositionMs = 0;  // ms; answered when the position query reports a lost channel
    uint32_t startMs = 0;         // ms of the track where play() starts it (set before load())
};
