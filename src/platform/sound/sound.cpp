// platform/sound: systems, streams and channels over libvorbisfile and SDL2 audio.
//
// Sections:
//   1. Ogg Vorbis from memory (libvorbisfile on our own copy of the bytes)
//   2. Objects behind the handles (system, sound, channel) and the handle registry
//   3. Outputs: the SDL device callback and the silent output thread
//   4. The calls
//
// Threads of a playing channel: a decoder thread keeps the channel's ring filled ahead of the
// output; the output (SDL's callback thread, or our silent output thread where no device
// opens) drains the ring and publishes what it handed on, with a steady-clock stamp, through
// a sequence lock. The main thread turns that record into the heard position. Nothing the
// output runs allocates or waits on a lock.
#include "platform/sound/sound.h"

#include <SDL.h>
#include <dlfcn.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/sound/sample_ring.h"

namespace lv::sound {

const char* errorString(Result result) {
    switch (result) {
        case Result::Ok:
            return "No errors.";
        case Result::BadParameter:
            return "An invalid parameter was passed to this function.";
        case Result::NotInitialized:
            return "The sound system has not been initialized.";
        case Result::Format:
            return "The data is not an Ogg Vorbis stream this sound system can decode.";
        case Result::Memory:
            return "Not enough memory or resources.";
        case Result::ChannelStolen:
            return "The channel was taken over by another sound.";
        case Result::InvalidHandle:
            return "An invalid handle was passed (a finished channel, or a released object).";
        case Result::Output:
            return "The sound output could not be started.";
        case Result::Version:
            return "The sound system's version does not match.";
    }
    return "Unknown error.";
}

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------------------------------------
// 1. Ogg Vorbis from memory
// ---------------------------------------------------------------------------------------------

struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

size_t memoryRead(void* destination, size_t size, size_t count, void* source) {
    auto* memory = static_cast<MemorySource*>(source);
    if (size == 0)
        return 0;
    const size_t items = std::min(count, (memory->size - memory->offset) / size);
    std::memcpy(destination, memory->data + memory->offset, items * size);
    memory->offset += items * size;
    return items;
}

int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* memory = static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(memory->offset);
    if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(memory->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(memory->size))
        return -1;
    memory->offset = static_cast<size_t>(target);
    return 0;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->offset);
}

// One decoding position in a stream of bytes that someone else keeps alive.
class OggDecoder {
public:
    OggDecoder() = default;
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;
    ~OggDecoder() {
        if (open_)
            ov_clear(&file_);
    }

    // Returns 0, or the libvorbisfile error code.
    int open(const uint8_t* data, size_t size) {
        source_ = MemorySource{data, size, 0};
        const ov_callbacks callbacks = {memoryRead, memorySeek, nullptr, memoryTell};
        const int status = ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks);
        // On failure libvorbisfile has already cleared the file itself.
        if (status < 0)
            return status;
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 ||
            info->rate > 384000) {
            return OV_ENOTVORBIS;
        }
        rate_ = static_cast<int>(info->rate);
        channels_ = info->channels;
        // A chained stream plays its links one after the other through one output of one
        // format: a link of another rate or channel count would play at the wrong speed.
        for (long link = 0; link < ov_streams(&file_); ++link) {
            const vorbis_info* linkInfo = ov_info(&file_, static_cast<int>(link));
            if (!linkInfo || linkInfo->rate != info->rate || linkInfo->channels != info->channels)
                return kMixedLinks;
        }
        return 0;
    }

    // open()'s answer for a chained stream whose links differ in format.
    static constexpr int kMixedLinks = -1000;

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // Moves the decoding position to `frame` from the stream's start; a frame at or past the
    // end leaves nothing to decode.
    void seekFrame(int64_t frame) {
        const int64_t total = totalFrames();
        if (total >= 0 && frame >= total) {
            atEnd_ = true;
            return;
        }
        if (frame > 0 && seek(static_cast<uint64_t>(frame)) != 0)
            atEnd_ = true;
    }
    // The track's length in frames (one sample per channel), negative when the stream has none.
    int64_t totalFrames() { return ov_pcm_total(&file_, -1); }
    // Moves decoding to `frame`; 0, or the libvorbisfile error code.
    int seek(uint64_t frame) { return ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame)); }

    // Interleaved native-endian 16-bit samples, whole frames (libvorbisfile hands out whole
    // frames); 0 at the end of the stream or on damage past the point of recovery.
    size_t read(int16_t* destination, size_t maxSamples) {
        if (atEnd_)
            return 0;
        const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
        const int wantBytes =
            static_cast<int>((maxSamples * sizeof(int16_t)) / frameBytes * frameBytes);
        const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
        for (;;) {
            int section = 0;
            const long n = ov_read(&file_, reinterpret_cast<char*>(destination), wantBytes,
                                   bigEndian, 2, 1, &section);
            // A gap in the data: decoding resumes after it.
            if (n == OV_HOLE) {
                continue;
            }
            return n > 0 ? static_cast<size_t>(n) / sizeof(int16_t) : 0;
        }
    }

private:
    OggVorbis_File file_{};
    MemorySource source_;
    bool open_ = false;
    bool atEnd_ = false;
    int rate_ = 0;
    int channels_ = 0;
};

const char* vorbisErrorText(int code) {
    switch (code) {
        case OV_EREAD:
            return "read error";
        case OV_ENOTVORBIS:
            return "not Vorbis data";
        case OV_EVERSION:
            return "Vorbis version mismatch";
        case OV_EBADHEADER:
            return "invalid Vorbis header";
        case OV_EFAULT:
            return "internal decoder fault";
        case OggDecoder::kMixedLinks:
            return "a chained stream whose links differ in rate or channel count";
        default:
            return "not an Ogg Vorbis stream";
    }
}

// ---------------------------------------------------------------------------------------------
// 2. Objects behind the handles
// ---------------------------------------------------------------------------------------------

struct SoundObject {
    SystemHandle system = 0;
    std::vector<uint8_t> bytes;  // our own copy of the caller's data
    int rate = 0;
    int channels = 0;
    // Where its channels start: the first frame at or after the requested ms, so that the
    // position, converted back to ms, starts exactly there.
    int64_t startFrame = 0;
};

// 16384 frames: about a third of a second at 44.1 kHz, far ahead of any device period.
constexpr size_t kRingFrames = 16384;
constexpr size_t kDecodeChunkSamples = 4096;
constexpr auto kDecoderMinIdle = std::chrono::microseconds(5000);
constexpr int64_t kSilentTickNs = 20'000'000;  // the silent output hands on 20 ms at a time

struct ChannelObject {
    ChannelObject(std::shared_ptr<SoundObject> soundObject, SoundHandle soundHandle)
        : source(std::move(soundObject)),
          sound(soundHandle),
          rate(source->rate),
          channels(source->channels),
          startFrame(source->startFrame),
          ring(kRingFrames * static_cast<size_t>(source->channels)) {}
    ~ChannelObject() { stop(); }

    // What the output handed on: `heard` frames were heard at steady time `stampNs`, `handed`
    // frames have gone to the output in all. Written by the output only.
    void publish(int64_t heard, int64_t stamp, int64_t handed) {
        const uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        heardFrames.store(heard, std::memory_order_relaxed);
        stampNs.store(stamp, std::memory_order_relaxed);
        handedFrames.store(handed, std::memory_order_relaxed);
        sequence.store(s + 2, std::memory_order_release);
    }

    void snapshot(int64_t* heard, int64_t* stamp, int64_t* handed) const {
        for (;;) {
            const uint32_t before = sequence.load(std::memory_order_acquire);
            *heard = heardFrames.load(std::memory_order_relaxed);
            *stamp = stampNs.load(std::memory_order_relaxed);
            *handed = handedFrames.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            const uint32_t after = sequence.load(std::memory_order_relaxed);
            if (before == after && (before & 1u) == 0)
                return;
        }
    }

    // Main thread: frames the listener has heard by now, never less than last time.
    int64_t heardNow() {
        int64_t heard = 0, stamp = 0, handed = 0;
        snapshot(&heard, &stamp, &handed);
        int64_t estimate = 0;
        if (stamp != 0) {
            const int64_t elapsedNs = std::max<int64_t>(0, steadyNowNs() - stamp);
            estimate = heard + elapsedNs * rate / 1'000'000'000;
            // Nobody hears more than the output was given; the silent output's listener is the
            // clock itself, so there a late wake-up of its thread must not hold the clock back
            // while decoded frames wait in the ring.
            int64_t limit = handed;
            if (silent)
                limit += static_cast<int64_t>(ring.readAvailable()) / channels;
            estimate = std::min(estimate, limit);
        }
        reportedFrames = std::max(reportedFrames, estimate);
        return reportedFrames;
    }

    // Main thread: the output has drained the whole stream and the listener has heard it all.
    bool finished() {
        if (!drained.load(std::memory_order_acquire))
            return false;
        int64_t heard = 0, stamp = 0, handed = 0;
        const int64_t now = heardNow();
        snapshot(&heard, &stamp, &handed);
        return now >= handed;
    }

    uint32_t positionMs() { return static_cast<uint32_t>((startFrame + heardNow()) * 1000 / rate); }

    void stop() {
        {
            std::lock_guard guard(wakeLock);
            stopRequested.store(true, std::memory_order_release);
        }
        wake.notify_all();
        // Closing the device waits for a callback that is running.
        if (device != 0) {
            SDL_CloseAudioDevice(device);
            device = 0;
        }
        if (silentThread.joinable())
            silentThread.join();
        if (decoderThread.joinable())
            decoderThread.join();
    }

    std::shared_ptr<SoundObject> source;  // keeps the bytes the decoder reads alive
    SoundHandle sound = 0;
    SystemHandle system = 0;
    int rate = 0;
    int channels = 0;
    int64_t startFrame = 0;  // frames of the stream skipped before the first one played
    OggDecoder decoder;      // main thread until the decoder thread starts, then that thread's
    SampleRing ring;

    std::atomic<bool> muted{false};
    std::atomic<bool> decodeDone{false};  // the decoder has written the stream's last frame
    std::atomic<bool> drained{false};     // the output has taken the stream's last frame
    std::atomic<bool> stopRequested{false};

    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> heardFrames{0};
    std::atomic<int64_t> stampNs{0};
    std::atomic<int64_t> handedFrames{0};
    int64_t outputHanded = 0;  // the output's own count of frames handed on

    SDL_AudioDeviceID device = 0;
    bool silent = false;  // set before the output starts
    std::thread decoderThread;
    std::thread silentThread;
    std::mutex wakeLock;  // decoder thread and stop() only; never the output
    std::condition_variable wake;
    int64_t reportedFrames = 0;  // main thread
};

struct SystemObject {
    bool initialized = false;
    bool audioSubsystem = false;  // SDL's audio subsystem is ours to quit
    int maxChannels = 0;
};

// Every call comes from the show's main thread; the lock only keeps tools and tests that use
// the layer from several threads safe. Handles are never reused, so a stale one stays invalid.
struct Registry {
    std::mutex lock;
    uint32_t nextHandle = 1;
    std::map<SystemHandle, SystemObject> systems;
    std::map<SoundHandle, std::shared_ptr<SoundObject>> sounds;
    std::map<ChannelHandle, std::unique_ptr<ChannelObject>> channels;  // in order of play
    std::set<ChannelHandle> stolen;
};

Registry& registry() {
    // Never destroyed: channel threads may still run while the process exits.
    static Registry* instance = new Registry;
    return *instance;
}

// ALSA writes its own lines to standard error when there is no sound card (one for every
// configuration step that fails, several per device SDL tries). The layer already says in one
// line what that means for the show, so ALSA's handler is replaced by one that keeps quiet. The
// library is looked up at run time: SDL may load it itself, or not use it at all.
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa)
            return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        // The library stays loaded: the handler must outlive every later use of it.
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(quietAlsaError);
    });
}

void tellSilentOnce() {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        std::fprintf(stderr,
                     "sound: no audio device could be opened; playback is silent and keeps "
                     "time on a steady clock\n");
    }
}

// Stops and forgets the channels that have played to their end (their handles become invalid).
void reapFinished(Registry& r) {
    for (auto it = r.channels.begin(); it != r.channels.end();) {
        if (it->second->finished()) {
            it->second->stop();
            it = r.channels.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// 3. Outputs
// ---------------------------------------------------------------------------------------------

void decoderLoop(ChannelObject* channel) {
    int16_t chunk[kDecodeChunkSamples];
    SampleRing& ring = channel->ring;
    const size_t half = ring.capacity() / 2;
    for (;;) {
        // Top the ring up in one go, then sleep until half of it has been played: a handful of
        // wake-ups a second instead of one per device period.
        while (ring.writeAvailable() >= kDecodeChunkSamples) {
            const size_t samples = channel->decoder.read(chunk, kDecodeChunkSamples);
            if (samples == 0) {
                channel->decodeDone.store(true, std::memory_order_release);
                return;
            }
            ring.write(chunk, samples);
        }
        const size_t queued = ring.readAvailable();
        const int64_t framesAboveHalf =
            static_cast<int64_t>(queued > half ? queued - half : 0) / channel->channels;
        const auto wait = std::chrono::microseconds(framesAboveHalf * 1'000'000 / channel->rate);
        std::unique_lock lock(channel->wakeLock);
        if (channel->wake.wait_for(lock, std::max(wait, kDecoderMinIdle), [channel] {
                return channel->stopRequested.load(std::memory_order_acquire);
            })) {
            return;
        }
    }
}

// Decodes on the calling thread until the ring is half full (or the stream ends), so the output
// never starts on an empty ring.
void prefill(ChannelObject* channel) {
    int16_t chunk[kDecodeChunkSamples];
    while (channel->ring.readAvailable() < channel->ring.capacity() / 2) {
        const size_t samples = channel->decoder.read(chunk, kDecodeChunkSamples);
        if (samples == 0) {
            channel->decodeDone.store(true, std::memory_order_release);
            return;
        }
        channel->ring.write(chunk, samples);
    }
}

void SDLCALL deviceCallback(void* user, Uint8* stream, int length) {
    auto* channel = static_cast<ChannelObject*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t wanted = static_cast<size_t>(length) / sizeof(int16_t);
    const bool decodeDone = channel->decodeDone.load(std::memory_order_acquire);
    const size_t got = channel->ring.read(out, wanted);
    if (channel->muted.load(std::memory_order_relaxed)) {
        std::memset(out, 0, got * sizeof(int16_t));
    }
    std::memset(out + got, 0, (wanted - got) * sizeof(int16_t));
    // The buffer just handed on is still to be played: what was handed before it is what the
    // listener has heard by now.
    const int64_t heard = channel->outputHanded;
    channel->outputHanded += static_cast<int64_t>(got) / channel->channels;
    channel->publish(heard, steadyNowNs(), channel->outputHanded);
    if (decodeDone && channel->ring.readAvailable() == 0) {
        channel->drained.store(true, std::memory_order_release);
    }
}

// Stands in for a device where none opens: takes the stream's frames on a steady clock at the
// stream's rate and throws them away, so the position keeps real time.
void silentLoop(ChannelObject* channel) {
    const int64_t start = steadyNowNs();
    int64_t due = 0;  // frames the clock has asked for so far
    for (int64_t tick = 0; !channel->stopRequested.load(std::memory_order_acquire); ++tick) {
        const int64_t deadline = start + tick * kSilentTickNs;
        std::this_thread::sleep_until(SteadyClock::time_point(std::chrono::nanoseconds(deadline)));
        const int64_t nextDue = (tick + 1) * kSilentTickNs * channel->rate / 1'000'000'000;
        const size_t wanted = static_cast<size_t>(nextDue - due) * channel->channels;
        due = nextDue;
        const bool decodeDone = channel->decodeDone.load(std::memory_order_acquire);
        const size_t got = channel->ring.read(nullptr, wanted);
        const int64_t heard = channel->outputHanded;
        channel->outputHanded += static_cast<int64_t>(got) / channel->channels;
        channel->publish(heard, deadline, channel->outputHanded);
        if (decodeDone && channel->ring.readAvailable() == 0) {
            channel->drained.store(true, std::memory_order_release);
            return;
        }
    }
}

// Opens the SDL device at the stream's own rate; false where none opens.
bool openDevice(ChannelObject* channel) {
    SDL_AudioSpec want{};
    want.freq = channel->rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channel->channels);
    want.samples = 1024;
    want.callback = deviceCallback;
    want.userdata = channel;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the device takes, so our callback always writes
    // the stream's own format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return false;
    channel->device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

template <typename Map>
auto* lookup(Map& map, uint32_t handle) {
    auto it = map.find(handle);
    return it == map.end() ? nullptr : &it->second;
}

void stopChannelsWhere(Registry& r, bool (*match)(const ChannelObject&, uint32_t), uint32_t key) {
    for (auto it = r.channels.begin(); it != r.channels.end();) {
        if (match(*it->second, key)) {
            it->second->stop();
            it = r.channels.erase(it);
        } else {
            ++it;
        }
    }
}

bool ofSystem(const ChannelObject& channel, uint32_t system) {
    return channel.system == system;
}
bool ofSound(const ChannelObject& channel, uint32_t sound) {
    return channel.sound == sound;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 4. The calls
// ---------------------------------------------------------------------------------------------

Result systemCreate(SystemHandle* system) {
    if (!system)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const SystemHandle handle = r.nextHandle++;
    r.systems[handle] = SystemObject{};
    *system = handle;
    return Result::Ok;
}

Result systemGetVersion(SystemHandle system, uint32_t* version) {
    if (!version)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!lookup(r.systems, system))
        return Result::InvalidHandle;
    *version = kVersion;
    return Result::Ok;
}

Result systemInit(SystemHandle system, int maxChannels) {
    if (maxChannels < 1 || maxChannels > 64)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    SystemObject* object = lookup(r.systems, system);
    if (!object)
        return Result::InvalidHandle;
    if (object->initialized)
        return Result::BadParameter;
    object->maxChannels = maxChannels;
    object->initialized = true;
    // SDL's dummy driver does not keep real time; where it is all there is, the silent output
    // (which does) takes its place.
    silenceAlsaOnce();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "dummy") == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            object->audioSubsystem = true;
        }
    }
    return Result::Ok;
}

Result systemCreateStream(SystemHandle system, const void* data, const StreamInfo& info,
                          SoundHandle* sound) {
    if (!data || !sound || info.size != sizeof(StreamInfo) || info.length == 0) {
        return Result::BadParameter;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    SystemObject* object = lookup(r.systems, system);
    if (!object)
        return Result::InvalidHandle;
    if (!object->initialized)
        return Result::NotInitialized;
    auto soundObject = std::make_shared<SoundObject>();
    soundObject->system = system;
    const auto* bytes = static_cast<const uint8_t*>(data);
    soundObject->bytes.assign(bytes, bytes + info.length);
    OggDecoder probe;
    if (probe.open(soundObject->bytes.data(), soundObject->bytes.size()) != 0) {
        return Result::Format;
    }
    soundObject->rate = probe.rate();
    soundObject->channels = probe.channels();
    soundObject->startFrame = (static_cast<int64_t>(info.startMs) * soundObject->rate + 999) / 1000;
    const SoundHandle handle = r.nextHandle++;
    r.sounds[handle] = std::move(soundObject);
    *sound = handle;
    return Result::Ok;
}

Result systemPlaySound(SystemHandle system, SoundHandle sound, bool paused,
                       ChannelHandle* channel) {
    // The show starts its track at once; a paused start is not supported.
    if (!channel || paused)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    SystemObject* object = lookup(r.systems, system);
    if (!object)
        return Result::InvalidHandle;
    if (!object->initialized)
        return Result::NotInitialized;
    auto* soundObject = lookup(r.sounds, sound);
    if (!soundObject || (*soundObject)->system != system)
        return Result::InvalidHandle;

    reapFinished(r);
    // Every channel busy: the oldest one gives way.
    int busy = 0;
    for (const auto& [handle, playing] : r.channels) busy += playing->system == system ? 1 : 0;
    if (busy >= object->maxChannels) {
        for (auto it = r.channels.begin(); it != r.channels.end(); ++it) {
            if (it->second->system == system) {
                it->second->stop();
                r.stolen.insert(it->first);
                r.channels.erase(it);
                break;
            }
        }
    }

    auto playing = std::make_unique<ChannelObject>(*soundObject, sound);
    playing->system = system;
    const std::vector<uint8_t>& bytes = playing->source->bytes;
    if (playing->decoder.open(bytes.data(), bytes.size()) != 0)
        return Result::Format;
    playing->decoder.seekFrame(playing->startFrame);
    prefill(playing.get());
    try {
        ChannelObject* raw = playing.get();
        playing->decoderThread = std::thread(decoderLoop, raw);
        if (object->audioSubsystem && !openDevice(raw)) {
            // A driver that loads but opens no device would keep its hot-plug watch running
            // for nothing.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            object->audioSubsystem = false;
        }
        if (raw->device == 0) {
            tellSilentOnce();
            playing->silent = true;
            playing->silentThread = std::thread(silentLoop, raw);
        }
    } catch (const std::system_error&) {
        playing->stop();
        return Result::Output;
    }
    const ChannelHandle handle = r.nextHandle++;
    r.channels[handle] = std::move(playing);
    *channel = handle;
    return Result::Ok;
}

Result systemUpdate(SystemHandle system) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!lookup(r.systems, system))
        return Result::InvalidHandle;
    reapFinished(r);
    return Result::Ok;
}

Result systemClose(SystemHandle system) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    SystemObject* object = lookup(r.systems, system);
    if (!object)
        return Result::InvalidHandle;
    if (!object->initialized)
        return Result::NotInitialized;
    stopChannelsWhere(r, ofSystem, system);
    if (object->audioSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    object->audioSubsystem = false;
    object->initialized = false;
    return Result::Ok;
}

Result systemRelease(SystemHandle system) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    SystemObject* object = lookup(r.systems, system);
    if (!object)
        return Result::InvalidHandle;
    stopChannelsWhere(r, ofSystem, system);
    if (object->audioSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::erase_if(r.sounds, [system](const auto& entry) { return entry.second->system == system; });
    r.systems.erase(system);
    return Result::Ok;
}

Result soundRelease(SoundHandle sound) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!lookup(r.sounds, sound))
        return Result::InvalidHandle;
    stopChannelsWhere(r, ofSound, sound);
    r.sounds.erase(sound);
    return Result::Ok;
}

namespace {

// The channel behind `handle` after finished channels are gone, or the result that says why
// there is none.
Result findChannel(Registry& r, ChannelHandle handle, ChannelObject** channel) {
    reapFinished(r);
    if (auto* found = lookup(r.channels, handle)) {
        *channel = found->get();
        return Result::Ok;
    }
    return r.stolen.count(handle) ? Result::ChannelStolen : Result::InvalidHandle;
}

}  // namespace

Result channelIsPlaying(ChannelHandle channel, bool* playing) {
    if (!playing)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    ChannelObject* object = nullptr;
    const Result result = findChannel(r, channel, &object);
    *playing = result == Result::Ok;
    return result;
}

Result channelGetPosition(ChannelHandle channel, uint32_t* positionMs) {
    if (!positionMs)
        return Result::BadParameter;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    ChannelObject* object = nullptr;
    const Result result = findChannel(r, channel, &object);
    if (result == Result::Ok)
        *positionMs = object->positionMs();
    return result;
}

Result channelSetMute(ChannelHandle channel, bool mute) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    ChannelObject* object = nullptr;
    const Result result = findChannel(r, channel, &object);
    if (result == Result::Ok)
        object->muted.store(mute, std::memory_order_relaxed);
    return result;
}

namespace {

// Opens `decoder` on the bytes; false with the reason when there are none or they hold no
// Vorbis stream.
bool openDecoder(const void* data, size_t size, OggDecoder* decoder, std::string* error) {
    if (!data || size == 0) {
        if (error)
            *error = "no data";
        return false;
    }
    const int status = decoder->open(static_cast<const uint8_t*>(data), size);
    if (status != 0) {
        if (error)
            *error = vorbisErrorText(status);
        return false;
    }
    return true;
}

// openDecoder, and the track's format and length in `info`.
bool openTrack(const void* data, size_t size, OggDecoder* decoder, TrackInfo* info,
               std::string* error) {
    if (!openDecoder(data, size, decoder, error))
        return false;
    const int64_t frames = decoder->totalFrames();
    if (frames < 0) {
        if (error)
            *error = vorbisErrorText(static_cast<int>(frames));
        return false;
    }
    info->rate = decoder->rate();
    info->channels = decoder->channels();
    info->frames = static_cast<uint64_t>(frames);
    return true;
}

}  // namespace

bool decodeOgg(const void* data, size_t size, DecodedAudio* out, std::string* error) {
    OggDecoder decoder;
    if (!out) {
        if (error)
            *error = "no data";
        return false;
    }
    if (!openDecoder(data, size, &decoder, error))
        return false;
    out->rate = decoder.rate();
    out->channels = decoder.channels();
    out->samples.clear();
    int16_t chunk[kDecodeChunkSamples];
    for (;;) {
        const size_t samples = decoder.read(chunk, kDecodeChunkSamples);
        if (samples == 0)
            break;
        out->samples.insert(out->samples.end(), chunk, chunk + samples);
    }
    return true;
}

bool probeOgg(const void* data, size_t size, TrackInfo* out, std::string* error) {
    if (!out) {
        if (error)
            *error = "no data";
        return false;
    }
    OggDecoder decoder;
    return openTrack(data, size, &decoder, out, error);
}

bool decodeOggSpan(const void* data, size_t size, uint64_t firstFrame, uint64_t frameCount,
                   DecodedAudio* out, std::string* error) {
    TrackReader reader;
    TrackInfo info;
    if (!reader.open(data, size, firstFrame, &info, error))
        return false;
    out->rate = info.rate;
    out->channels = info.channels;
    out->samples.assign(static_cast<size_t>(frameCount) * static_cast<size_t>(info.channels), 0);
    reader.read(out->samples.data(), frameCount);
    return true;
}

struct TrackReader::State {
    OggDecoder decoder;
    TrackInfo info;
    uint64_t position = 0;  // frames from the track's start
};

TrackReader::TrackReader() = default;

TrackReader::~TrackReader() {
    delete state_;
}

bool TrackReader::open(const void* data, size_t size, uint64_t firstFrame, TrackInfo* info,
                       std::string* error) {
    delete state_;
    state_ = new State;
    if (!openTrack(data, size, &state_->decoder, &state_->info, error))
        return false;
    state_->position = firstFrame;
    if (firstFrame < state_->info.frames && firstFrame > 0) {
        const int status = state_->decoder.seek(firstFrame);
        if (status != 0) {
            if (error)
                *error = vorbisErrorText(status);
            return false;
        }
    }
    if (info)
        *info = state_->info;
    return true;
}

void TrackReader::read(int16_t* out, uint64_t frameCount) {
    const size_t channels = state_ ? static_cast<size_t>(state_->info.channels) : 0;
    if (!state_ || channels == 0)
        return;
    std::fill(out, out + frameCount * channels, int16_t{0});
    const uint64_t left =
        state_->position < state_->info.frames ? state_->info.frames - state_->position : 0;
    const size_t wanted = static_cast<size_t>(std::min(frameCount, left)) * channels;
    size_t filled = 0;
    while (filled < wanted) {
        const size_t samples = state_->decoder.read(
            out + filled, std::min<size_t>(wanted - filled, kDecodeChunkSamples));
        if (samples == 0)
            break;
        filled += samples;
    }
    state_->position += frameCount;
}

}  // namespace lv::sound
