// lumenvale-capture: renders the show offscreen, frame by frame on a clock of its own, to PNG
// stills, to a video with its sound, or to a storyboard sheet of every order. The same show code
// as the real thing, on a headless device.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/pattern_sync.h"
#include "capture_options.h"
#include "contact_sheet.h"
#include "core/demo_settings.h"
#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/image/image.h"
#include "platform/os/system.h"
#include "platform/sound/sound.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"
#include "show/startup.h"
#include "show_capture.h"
#include "video_writer.h"

namespace {

// Encodes and writes PNGs on worker threads while the main thread renders the next frames.
class PngWriterPool {
public:
    PngWriterPool(int width, int height) : width_(width), height_(height) {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency() / 2);
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
    }
    ~PngWriterPool() { finish(); }

    void add(std::string path, std::vector<uint8_t> pixels) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [this] { return queue_.size() < 2 * workers_.size(); });
        queue_.push_back({std::move(path), std::move(pixels)});
        ready_.notify_one();
    }
    // Waits for every write; false when one failed (its path is in failedPath).
    bool finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_all();
        for (std::thread& w : workers_)
            if (w.joinable())
                w.join();
        return failedPath.empty();
    }
    std::string failedPath;

private:
    struct Job {
        std::string path;
        std::vector<uint8_t> pixels;
    };
    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            space_.notify_one();
            if (!lv::image::writePng(job.path, width_, height_, job.pixels.data())) {
                std::lock_guard lock(mutex_);
                if (failedPath.empty())
                    failedPath = job.path;
            }
        }
    }
    int width_, height_;
    std::vector<std::thread> workers_;
    std::deque<Job> queue_;
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    bool done_ = false;
};

class Progress {
public:
    explicit Progress(uint64_t total) : total_(total), start_(Clock::now()), last_(start_) {}
    void update(uint64_t done) {
        const auto now = Clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(500))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double fps = seconds > 0.0 ? done / seconds : 0.0;
        const double left = fps > 0.0 ? (total_ - done) / fps : 0.0;
        std::fprintf(stderr, "\rlumenvale-capture: %llu/%llu frames, %.1f fps, %d:%02d left   ",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                     fps, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        if (done == total_)
            std::fprintf(stderr, "\n");
    }

private:
    using Clock = std::chrono::steady_clock;
    uint64_t total_;
    Clock::time_point start_, last_;
};

bool makeDirectories(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        *error = "cannot create " + dir + ": " + ec.message();
    return !ec;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int captureStills(const CaptureOptions& options) {
    std::string error;
    if (!makeDirectories(options.outDir, &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n", error.c_str());
        return 1;
    }
    // In ascending order, so each still's pre-roll starts from frames no later than its own.
    std::vector<uint32_t> times = options.stillTimes;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    ShowCapture capture(options.gridFps());
    PngWriterPool pool(options.width, options.height);
    for (uint32_t t : times) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%07u.png", t);
        pool.add(options.outDir + "/" + name, capture.frame(t));
    }
    if (!pool.finish()) {
        std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", pool.failedPath.c_str());
        return 1;
    }
    std::fprintf(stderr, "lumenvale-capture: %zu pictures in %s (%llu pre-roll frames at %d fps)\n",
                 times.size(), options.outDir.c_str(),
                 static_cast<unsigned long long>(capture.prerollCount()), capture.fps());
    return 0;
}

int captureVideo(const CaptureOptions& options) {
    // The track's length bounds the span by default; only the span's own sound is decoded.
    PackEntry& track = ResourcePack::instance()->find(kTrackEntry);
    lv::sound::TrackInfo info;
    std::string error;
    if (!lv::sound::probeOgg(track.data, track.size, &info, &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s does not decode: %s\n", kTrackEntry,
                     error.c_str());
        return 1;
    }
    const uint32_t trackMs = static_cast<uint32_t>(info.frames * 1000u / uint64_t(info.rate));
    // A span past the track's end ends with the track.
    const uint32_t toMs =
        options.toMs >= 0 && options.toMs < trackMs ? static_cast<uint32_t>(options.toMs) : trackMs;
    if (toMs <= options.fromMs) {
        std::fprintf(stderr, "lumenvale-capture: nothing to render from %u ms to %u ms\n",
                     options.fromMs, toMs);
        return 2;
    }
    const FrameSpan span = framesBetween(options.fromMs, toMs, options.fps);
    // The sound of exactly the span the frames cover, silence past the track's end.
    const uint64_t firstSample = uint64_t(frameTime(span.first, options.fps)) * info.rate / 1000u;
    const uint64_t sampleCount = span.count * uint64_t(info.rate) / uint64_t(options.fps);
    std::vector<uint8_t> wav;
    {
        lv::sound::DecodedAudio audio;
        if (!lv::sound::decodeOggSpan(track.data, track.size, firstSample, sampleCount, &audio,
                                      &error)) {
            std::fprintf(stderr, "lumenvale-capture: %s does not decode: %s\n", kTrackEntry,
                         error.c_str());
            return 1;
        }
        wav = encodeWav(audio.samples.data(), sampleCount, audio.channels, audio.rate);
    }

    const std::filesystem::path out(options.outFile);
    if (out.has_parent_path() && !makeDirectories(out.parent_path().string(), &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n", error.c_str());
        return 1;
    }
    Progress progress(span.count);
    // The first frame pre-rolls like a still; the rest follow it on the grid.
    ShowCapture capture(options.fps);

    if (!options.pngFrames && commandOnPath("ffmpeg")) {
        // The span's sound waits for ffmpeg in the system's temporary folder.
        const std::string wavPath = (std::filesystem::temp_directory_path() /
                                     ("lumenvale-capture-" + std::to_string(getpid()) + ".wav"))
                                        .string();
        if (!writeBytes(wavPath, wav)) {
            std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", wavPath.c_str());
            return 1;
        }
        // Paths go to ffmpeg as "file:" URLs, so no name is read as an option or a protocol.
        const std::string size =
            std::to_string(options.width) + "x" + std::to_string(options.height);
        FfmpegPipe ffmpeg;
        const bool ok = ffmpeg.start({"-hide_banner",
                                      "-loglevel",
                                      "error",
                                      "-y",
                                      "-f",
                                      "rawvideo",
                                      "-pix_fmt",
                                      "rgba",
                                      "-s",
                                      size,
                                      "-framerate",
                                      std::to_string(options.fps),
                                      "-i",
                                      "pipe:0",
                                      "-i",
                                      "file:" + wavPath,
                                      "-map",
                                      "0:v",
                                      "-map",
                                      "1:a",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "veryfast",
                                      "-crf",
                                      "18",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "aac",
                                      "-b:a",
                                      "192k",
                                      "file:" + options.outFile},
                                     &error);
        bool written = ok;
        for (uint64_t n = 0; written && n < span.count; ++n) {
            const std::vector<uint8_t> pixels =
                capture.frame(frameTime(span.first + n, options.fps));
            written = ffmpeg.write(pixels.data(), pixels.size());
            progress.update(n + 1);
        }
        const bool finished = ok && ffmpeg.finish(&error);
        std::remove(wavPath.c_str());
        if (!written || !finished) {
            std::fprintf(stderr, "\nlumenvale-capture: ffmpeg failed writing %s: %s\n",
                         options.outFile.c_str(), error.empty() ? "broken pipe" : error.c_str());
            return 1;
        }
        std::fprintf(stderr, "lumenvale-capture: wrote %s (%llu frames at %d fps, with sound)\n",
                     options.outFile.c_str(), static_cast<unsigned long long>(span.count),
                     options.fps);
        return 0;
    }

    // No ffmpeg: a numbered PNG sequence and the span's sound beside the requested file.
    const std::filesystem::path stem = out.parent_path() / out.stem();
    const std::string framesDir = stem.string() + "_frames";
    const std::string wavPath = stem.string() + ".wav";
    if (!options.pngFrames)
        std::fprintf(stderr,
                     "lumenvale-capture: the ffmpeg command is not installed; writing PNG frames "
                     "to %s/ and the sound to %s instead\n",
                     framesDir.c_str(), wavPath.c_str());
    if (!makeDirectories(framesDir, &error) || !writeBytes(wavPath, wav)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n",
                     error.empty() ? ("cannot write " + wavPath).c_str() : error.c_str());
        return 1;
    }
    PngWriterPool pool(options.width, options.height);
    for (uint64_t n = 0; n < span.count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(n));
        pool.add(framesDir + name, capture.frame(frameTime(span.first + n, options.fps)));
        progress.update(n + 1);
    }
    if (!pool.finish()) {
        std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", pool.failedPath.c_str());
        return 1;
    }
    std::fprintf(stderr, "lumenvale-capture: wrote %llu frames at %d fps to %s/ and %s\n",
                 static_cast<unsigned long long>(span.count), options.fps, framesDir.c_str(),
                 wavPath.c_str());
    return 0;
}

int captureSheet(const CaptureOptions& options) {
    const std::filesystem::path out(options.sheetFile);
    std::string error;
    if (out.has_parent_path() && !makeDirectories(out.parent_path().string(), &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n", error.c_str());
        return 1;
    }
    const std::vector<SheetTile> tiles = sheetTiles(*PatternSync::instance(), options.gridFps());
    const SheetLayout layout =
        sheetLayout(options.width, options.height, static_cast<int>(tiles.size()));
    ShowCapture capture(options.gridFps());
    const std::vector<uint8_t> sheet = renderSheet(capture, tiles, layout);
    if (!lv::image::writePng(options.sheetFile, layout.width(), layout.height(), sheet.data())) {
        std::fprintf(stderr, "lumenvale-capture: cannot write %s\n", options.sheetFile.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "lumenvale-capture: wrote %s (%zu tiles of %dx%d, %d x %d, %llu pre-roll frames "
                 "at %d fps)\n",
                 options.sheetFile.c_str(), tiles.size(), layout.tileWidth, layout.tileHeight,
                 layout.columns, layout.rows,
                 static_cast<unsigned long long>(capture.prerollCount()), capture.fps());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "lumenvale-capture: %s\n\n%s", error.c_str(), captureUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }

    // A video name ffmpeg would refuse is refused now, not after rendering every frame.
    if (options.mode() == CaptureMode::Video && !options.pngFrames && commandOnPath("ffmpeg") &&
        !videoContainerKnown(options.outFile)) {
        std::fprintf(stderr,
                     "lumenvale-capture: %s: the video is written as H.264 with AAC sound, in a "
                     ".mp4, .mkv, .mov or .m4v file; give one of those names, or --png-frames\n",
                     options.outFile.c_str());
        return 2;
    }

    baseDirectory = makeBaseDirectory(lv::os::currentDirectory());
    demoSettings.width = options.width;
    demoSettings.height = options.height;
    demoSettings.fullscreen = false;
    demoSettings.music = false;  // the clock is the frame number; the sound is muxed afterwards
    installCaptureClock();

    ResourcePack::prefetch();  // read while the device is made
    if (GraphicsDevice::instance()->createHeadless(options.width, options.height) != kResultOk) {
        std::fprintf(stderr, "lumenvale-capture: directx init failed! (no headless GL device)\n");
        return 1;
    }
    runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});

    int result = 0;
    switch (options.mode()) {
        case CaptureMode::Stills:
            result = captureStills(options);
            break;
        case CaptureMode::Video:
            result = captureVideo(options);
            break;
        case CaptureMode::Sheet:
            result = captureSheet(options);
            break;
    }
    runShutdown();
    return result;
}
