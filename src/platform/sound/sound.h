// platform/sound: our sound system. One stream from memory (Ogg Vorbis), played on one channel.
//
// Supports:
//  - create / version / init(channels) / close / release of the system;
//  - a stream created from memory (the layer keeps its own copy; the length comes from the
//    StreamInfo record), released by its owner; StreamInfo can name where in the track its
//    channels start (a start past the end plays nothing and finishes at once);
//  - play on a free channel; a channel's playing state, position in ms from the track's start
//    (the start point plus what the listener has heard, moving smoothly and never backwards)
//    and mute (silences, keeps the position moving);
//  - update (cheap; the audio thread does the work);
//  - a finished stream's channel handle becomes invalid: isPlaying then answers
//    Result::InvalidHandle with playing = false.
//
// Output is SDL2 audio at the stream's rate. Where no audio device opens, a silent output
// consumes the stream on a steady clock at the stream's rate (said in one line on standard
// error; the audio libraries' own complaints about the missing device are kept quiet).
// Decoding runs on the audio thread into a small ring buffer; the main thread shares only the
// position, the playing state and the mute flag with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lv::sound {

enum class Result : int {
    Ok = 0,
    BadParameter = 1,    // null or out-of-range argument
    NotInitialized = 2,  // init has not run
    Format = 3,          // the data is not a stream this layer decodes
    Memory = 4,
    ChannelStolen = 5,
    InvalidHandle = 6,  // a channel whose stream has finished, or a stale handle
    Output = 7,         // the output could not be opened
    Version = 8,
};
const char* errorString(Result result);

// Version in the hexadecimal form 0xMMmmpppp... as 0x00XXYYZZ: 0x00041207 is 4.12.07.
constexpr uint32_t kVersion = 0x00041300;

struct StreamInfo {
    uint32_t size = sizeof(StreamInfo);  // the record's own size
    uint32_t length = 0;                 // bytes of the data handed to createStream
    uint32_t startMs = 0;                // ms of the track where a channel of it starts playing
};

// Handles are small integers; 0 is none.
using SystemHandle = uint32_t;
using SoundHandle = uint32_t;
using ChannelHandle = uint32_t;

Result systemCreate(SystemHandle* system);
Result systemGetVersion(SystemHandle system, uint32_t* version);
Result systemInit(SystemHandle system, int maxChannels);
Result systemCreateStream(SystemHandle system, const void* data, const StreamInfo& info,
                          SoundHandle* sound);
Result systemPlaySound(SystemHandle system, SoundHandle sound, bool paused, ChannelHandle* channel);
Result systemUpdate(SystemHandle system);
Result systemClose(SystemHandle system);
Result systemRelease(SystemHandle system);
Result soundRelease(SoundHandle sound);

Result channelIsPlaying(ChannelHandle channel, bool* playing);
Result channelGetPosition(ChannelHandle channel, uint32_t* positionMs);
Result channelSetMute(ChannelHandle channel, bool mute);

// Whole-file decode for tools (capture's audio track, tests): interleaved 16-bit samples.
struct DecodedAudio {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};
bool decodeOgg(const void* data, size_t size, DecodedAudio* out, std::string* error = nullptr);

// A stretch of a track decoded alone (capture's audio for a span): the format and length first,
// then `frameCount` frames (one sample per channel) from frame `firstFrame` on, reached by
// seeking, so a span late in the track costs what the span costs. Frames past the track's end
// are silence: `out->samples` always holds frameCount * channels samples.
struct TrackInfo {
    int rate = 0;
    int channels = 0;
    uint64_t frames = 0;  // the whole track's length
};
bool probeOgg(const void* data, size_t size, TrackInfo* out, std::string* error = nullptr);
bool decodeOggSpan(const void* data, size_t size, uint64_t firstFrame, uint64_t frameCount,
                   DecodedAudio* out, std::string* error = nullptr);

// The same stretch decoded piece by piece, for a tool that streams a long span instead of
// holding it: read() after read() gives exactly the samples decodeOggSpan gives, silence past
// the track's end. The bytes must outlive the reader.
class TrackReader {
public:
    TrackReader();
    ~TrackReader();
    TrackReader(const TrackReader&) = delete;
    TrackReader& operator=(const TrackReader&) = delete;

    bool open(const void* data, size_t size, uint64_t firstFrame, TrackInfo* info,
              std::string* error = nullptr);
    // `frameCount` frames into `out` (frameCount * channels samples).
    void read(int16_t* out, uint64_t frameCount);

private:
    struct State;
    State* state_ = nullptr;
};

}  // namespace lv::sound
