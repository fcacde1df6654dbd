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
    // Show time in ms; -1 when music is off; -2 once the song has stopped playing. While
    // paused: the position the pause holds.
    int32_t position();
    // Pausing holds the position and silences the track; resuming plays on from the held
    // position. The sound layer has no pause of its own, so a pause lets the channel go and a
    // resume starts the track again where it was held.
    void setPaused(bool paused);
    // Plays on from `ms` of the track (also after the song has stopped, which is how a loop
    // starts again); while paused it only moves the held position. The mute state carries over.
    void seek(uint32_t ms);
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
    bool paused = false;
    uint32_t heldMs = 0;  // ms; the position while paused

private:
    // Lets the playing channel and its stream go and plays the track again from `ms`.
    void restartAt(uint32_t ms);

    const void* trackData_ = nullptr;  // the pack's bytes of the track (loadFrom's)
    uint32_t trackSize_ = 0;           // bytes
};
