/*
 * Drives one music stream through the call table: the constructor opens the sound system, load()
 * creates a stream over the pack's bytes, play() gives it a channel, and position() reads that
 * channel back in ms. The steps need this order, since each uses a handle stored by an earlier
 * one. Seeking and resuming do not move a running stream; both go through restartAt(), which
 * repeats loadFrom() and play() with a new startMs.
 */
#include "audio/music_player.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/demo_settings.h"
#include "core/fatal.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"

using lv::sound::Result;

const SoundCalls kSoundLayerCalls = {
    lv::sound::systemCreate,       lv::sound::systemGetVersion,   lv::sound::systemInit,
    lv::sound::systemCreateStream, lv::sound::systemPlaySound,    lv::sound::systemUpdate,
    lv::sound::systemClose,        lv::sound::systemRelease,      lv::sound::soundRelease,
    lv::sound::channelIsPlaying,   lv::sound::channelGetPosition, lv::sound::channelSetMute,
    lv::sound::errorString,
};

const SoundCalls* MusicPlayer::calls = &kSoundLayerCalls;

namespace {

std::unique_ptr<MusicPlayer> theInstance;

[[noreturn]] void failSound(Result result) {
    fail(Failure::SoundError,
         {std::to_string(static_cast<int>(result)), MusicPlayer::calls->errorString(result)});
}

void check(Result result) {
    if (result != Result::Ok)
        failSound(result);
}

// The bytes of the pack's track entry once load() has found it: a failure of a stream made from
// them names the entry.
const void* theTrackEntryData = nullptr;

// The track's own calls: a failure also says, on standard error, which entry it was.
template <class Call>
void checkTrack(const void* data, const Call& call) {
    Result result;
    try {
        result = call();
    } catch (const std::bad_alloc&) {
        // An allocation failure inside the call becomes a sound result, so it ends in the same
        // fatal report as the others.
        result = Result::Memory;
    }
    if (result == Result::Ok)
        return;
    // Bytes handed straight to loadFrom() did not come from the pack's entry, so the report must
    // not name it.
    if (data == nullptr || data != theTrackEntryData)
        failSound(result);
    const std::string what = result == Result::Format ? "does not decode" : "could not be played";
    fail(Failure::SoundError,
         {std::to_string(static_cast<int>(result)), MusicPlayer::calls->errorString(result)},
         "sound: the track, the pack's entry \"" + std::string(kTrackEntry) + "\", " + what);
}

// The state and position queries also answer these when the channel has gone (the stream
// finished, or another sound took the channel); they are not errors.
void checkChannelQuery(Result result) {
    if (result != Result::Ok && result != Result::ChannelStolen &&
        result != Result::InvalidHandle) {
        failSound(result);
    }
}

}  // namespace

MusicPlayer* MusicPlayer::instance() {
    if (!theInstance)
        theInstance = std::make_unique<MusicPlayer>();
    return theInstance.get();
}

void MusicPlayer::destroy() {
    theInstance.reset();
}

MusicPlayer::MusicPlayer() {
    muted = false;
    if (!demoSettings.music)
        return;
    check(calls->systemCreate(&system));
    check(calls->systemGetVersion(system, &version));
    if (version < kRequiredSoundVersion) {
        // The system stays uninitialised; creating the stream then fails through the check.
        std::printf(
            "Error!  You are using an old version of FMOD %08x.  This program requires "
            "%08x\n",
            version, kRequiredSoundVersion);
        return;
    }
    check(calls->systemInit(system, 1));
}

void MusicPlayer::load() {
    if (!demoSettings.music)
        return;
    PackEntry& entry = ResourcePack::instance()->find(kTrackEntry);
    // Set before the stream is created, so that a failure there can already name the entry.
    theTrackEntryData = entry.data;
    loadFrom(entry.data, entry.size);
}

void MusicPlayer::loadFrom(const void* data, uint32_t size) {
    if (!demoSettings.music)
        return;
    // Only the pointer is kept: the bytes must stay valid as long as the player may restart,
    // because restartAt() builds a new stream from them.
    trackData_ = data;
    trackSize_ = size;
    lv::sound::StreamInfo info;
    info.length = size;
    info.startMs = startMs;
    checkTrack(data, [&] { return calls->systemCreateStream(system, data, info, &sound); });
}

void MusicPlayer::play() {
    if (!demoSettings.music)
        return;
    checkTrack(trackData_, [&] { return calls->systemPlaySound(system, sound, false, &channel); });
}

void MusicPlayer::unmute() {
    if (!demoSettings.music)
        return;
    muted = false;
    calls->channelSetMute(channel, false);
}

void MusicPlayer::toggleMute() {
    if (!demoSettings.music)
        return;
    muted = !muted;
    calls->channelSetMute(channel, muted);
}

int32_t MusicPlayer::position() {
    if (!demoSettings.music)
        return -1;
    if (paused)
        return static_cast<int32_t>(heldMs);
    // The one place the sound system is updated: once per rendered frame.
    calls->systemUpdate(system);
    // Starts false, so a lost channel whose query leaves the flag alone counts as a stopped song.
    bool playing = false;
    checkChannelQuery(calls->channelIsPlaying(channel, &playing));
    if (!playing)
        return -2;
    // Preset with the last known position, which stands if the channel is lost between the two
    // queries.
    uint32_t positionMs = lastPositionMs;
    checkChannelQuery(calls->channelGetPosition(channel, &positionMs));
    lastPositionMs = positionMs;
    return static_cast<int32_t>(positionMs);
}

void MusicPlayer::setPaused(bool pause) {
    if (!demoSettings.music || pause == paused || trackData_ == nullptr)
        return;
    if (pause) {
        // Must be read before the sound is released and before `paused` is set, after which
        // position() would answer the old heldMs. At 61200 ms it holds 61200; for a stopped song
        // it gets -2 and falls back to lastPositionMs.
        const int32_t now = position();
        // A song that has already stopped holds where it stopped.
        heldMs = now >= 0 ? static_cast<uint32_t>(now) : lastPositionMs;
        check(calls->soundRelease(sound));
        sound = 0;
        channel = 0;
        paused = true;
    } else {
        paused = false;
        restartAt(heldMs);
    }
}

void MusicPlayer::seek(uint32_t ms) {
    if (!demoSettings.music || trackData_ == nullptr)
        return;
    if (paused) {
        heldMs = ms;
        return;
    }
    restartAt(ms);
}

void MusicPlayer::restartAt(uint32_t ms) {
    // After a pause the handle is already 0, and the stream must not be released twice.
    if (sound != 0)
        check(calls->soundRelease(sound));
    sound = 0;
    channel = 0;
    // loadFrom() copies startMs into the stream's info, so it has to be set first.
    startMs = ms;
    // Otherwise a channel lost before the next position query would answer with the time from
    // before the jump.
    lastPositionMs = ms;
    loadFrom(trackData_, trackSize_);
    play();
    // The mute was set on the former channel, so the new one needs it again.
    if (muted)
        calls->channelSetMute(channel, true);
}

void MusicPlayer::shutdown() {
    if (!demoSettings.music)
        return;
    // Shutting down during a pause finds no stream left to release.
    if (sound != 0)
        check(calls->soundRelease(sound));
    check(calls->systemClose(system));
    check(calls->systemRelease(system));
}
