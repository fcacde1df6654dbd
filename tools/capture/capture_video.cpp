#include "capture_video.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture_files.h"
#include "platform/sound/sound.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"
#include "show_capture.h"
#include "video_writer.h"

namespace fs = std::filesystem;

namespace {

// A job of a --jobs run reports its frames on this descriptor instead of printing progress.
constexpr const char* kProgressFdVariable = "LUMENVALE_CAPTURE_PROGRESS_FD";
constexpr int kChildProgressFd = 3;
// Memory one job takes besides its frame-sized buffers, and per pixel of the picture. The base
// is the pre-roll's peak: its frames are never read back, so the software renderer queues a
// tiny frame's whole geometry until its queue fills (up to 970 MiB measured, for a job that
// starts deep in a window; flushing each frame keeps it near 400 MiB but makes the pre-roll
// 1.8 times slower).
constexpr uint64_t kJobBaseBytes = 1ull << 30;
constexpr uint64_t kJobBytesPerPixel = 160;
// A file system with less room than this is full: ffmpeg's next buffered write fails there.
constexpr uint64_t kFullBelowBytes = 64u << 10;
// How often an encoding run looks at the room left for its video.
constexpr uint64_t kDiskCheckFrames = 8;

// The video and sound codecs, the same for a whole run, a segment and a join.
const std::vector<std::string> kVideoCodec = {"-c:v", "libx264", "-preset",  "veryfast",
                                              "-crf", "18",      "-pix_fmt", "yuv420p"};
// Without noise substitution and intensity stereo: at this rate they save little, and on the
// track's wide noisy bars (claps, hats and reverb over the kick) the encoder's substituted noise
// peaks up to 4 dB above the track's own, past 0 dBTP. The fast coder: the default two-loop
// search lets single blocks spike 3 to 6 dB over the track (past 0 dBTP for a quarter of the
// start points tried); the fast search stays within about a decibel of the track's true peak.
const std::vector<std::string> kSoundCodec = {"-c:a", "aac",     "-b:a", "192k",       "-aac_pns",
                                              "0",    "-aac_is", "0",    "-aac_coder", "fast"};

// A job of a --jobs run hands its lines to the parent run, which prints the first failure
// once instead of one from every job that met the same full disk.
void say(const std::string& line) {
    const char* fd = std::getenv(kProgressFdVariable);
    if (fd && *fd) {
        const std::string message = "!" + line + "\n";
        if (::write(std::atoi(fd), message.data(), message.size()) ==
            static_cast<ssize_t>(message.size()))
            return;
    }
    std::fprintf(stderr, "lumenvale-capture: %s\n", line.c_str());
}

const char* signalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The descriptor a parent --jobs run reads this job's progress from, or -1.
int progressDescriptor() {
    const char* value = std::getenv(kProgressFdVariable);
    return value && *value ? std::atoi(value) : -1;
}

// What a video covers: its frames, this process's share of them, and the sound of both.
struct VideoSpan {
    int fps = 0;
    FrameSpan whole;  // every frame of --from .. --to
    FrameSpan part;   // the frames this process renders (whole unless --segment)
    lv::sound::TrackInfo track;
    // The first sample of frame n's sound: frames partition the sound exactly, so segments
    // rendered apart hold what one run holds.
    uint64_t sampleAt(uint64_t frame) const {
        return frame * static_cast<uint64_t>(track.rate) / static_cast<uint64_t>(fps);
    }
};

// The span of the options' video; false (after saying why) when there is none.
bool videoSpan(const CaptureOptions& options, VideoSpan* v, int* status) {
    PackEntry& entry = ResourcePack::instance()->find(kTrackEntry);
    std::string error;
    if (!lv::sound::probeOgg(entry.data, entry.size, &v->track, &error)) {
        say(std::string(kTrackEntry) + " does not decode: " + error);
        *status = 1;
        return false;
    }
    const uint32_t trackMs =
        static_cast<uint32_t>(v->track.frames * 1000u / uint64_t(v->track.rate));
    // A span past the track's end ends with the track.
    const uint32_t toMs =
        options.toMs >= 0 && options.toMs < trackMs ? static_cast<uint32_t>(options.toMs) : trackMs;
    if (toMs <= options.fromMs) {
        say("nothing to render from " + std::to_string(options.fromMs) + " ms to " +
            std::to_string(toMs) + " ms");
        *status = 2;
        return false;
    }
    v->fps = options.fps;
    v->whole = framesBetween(options.fromMs, toMs, options.fps);
    v->part = options.segmentCount > 0
                  ? segmentOf(v->whole, options.segmentIndex, options.segmentCount)
                  : v->whole;
    return true;
}

// Streams the span's sound from the track into a WAV, frame by frame.
class SoundStream {
public:
    bool open(const VideoSpan& v, uint64_t firstFrame, const std::string& path,
              std::string* error) {
        v_ = v;
        next_ = firstFrame;
        PackEntry& entry = ResourcePack::instance()->find(kTrackEntry);
        return reader_.open(entry.data, entry.size, v.sampleAt(firstFrame), nullptr, error) &&
               wav_.open(path, v.track.channels, v.track.rate, error);
    }
    // The sound of frames up to, not including, `end`.
    bool upTo(uint64_t end, std::string* error) {
        while (next_ < end) {
            // At most a second at a time: memory stays flat whatever the span.
            const uint64_t stop = std::min(end, next_ + static_cast<uint64_t>(v_.fps));
            const uint64_t frames = v_.sampleAt(stop) - v_.sampleAt(next_);
            buffer_.resize(frames * static_cast<size_t>(v_.track.channels));
            reader_.read(buffer_.data(), frames);
            if (!wav_.append(buffer_.data(), frames, error))
                return false;
            next_ = stop;
        }
        return true;
    }
    bool close(std::string* error) { return wav_.close(error); }

private:
    VideoSpan v_;
    uint64_t next_ = 0;
    lv::sound::TrackReader reader_;
    WavStream wav_;
    std::vector<int16_t> buffer_;
};

// A hidden name beside `out` for a file that becomes `out` when it is complete.
std::string partialName(const fs::path& out, const std::string& tag) {
    // Appended piece by piece: gcc 12 warns (-Wrestrict) about "." + a temporary string.
    std::string name = ".";
    name += out.stem().string();
    name += ".lumenvale-" + std::to_string(getpid()) + tag + out.extension().string();
    return (out.parent_path() / name).string();
}

bool makeDirectories(const fs::path& dir, std::string* error) {
    if (dir.empty())
        return true;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        *error = "cannot create " + dir.string() + ": " + ec.message();
    return !ec;
}

// Whether the file system holding `path` has no room left (a write there is failing now).
bool fileSystemFull(const std::string& path) {
    struct statvfs fs {};
    const std::string dir = fs::path(path).parent_path().empty()
                                ? std::string(".")
                                : fs::path(path).parent_path().string();
    return statvfs(dir.c_str(), &fs) == 0 &&
           static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < kFullBelowBytes;
}

// Moves a finished video from `from` into place at `to`, once it is known to play for about
// `seconds` (0: any length): ffmpeg can end with 0 after writes that failed.
bool completeInto(const std::string& from, const std::string& to, double seconds,
                  std::string* error) {
    if (commandOnPath("ffprobe")) {
        double length = 0.0;
        std::string why;
        if (!mediaDuration(from, &length, &why) ||
            (seconds > 0.0 && std::abs(length - seconds) > 0.1 + 0.02 * seconds)) {
            if (fileSystemFull(from))
                why = systemReason(ENOSPC);
            else if (why.empty())
                why = "the finished file plays " + std::to_string(length) + " s, not " +
                      std::to_string(seconds) + " s";
            *error = "cannot write " + to + ": " + why;
            return false;
        }
    }
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *error = "cannot write " + to + ": " + systemReason(errno);
    return false;
}

std::string pngFrameName(uint64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(n));
    return name;
}

std::string temporaryFolderSaid() {
    std::string notice;
    std::string folder = temporaryFolder(&notice);
    if (!notice.empty())
        say(notice);
    return folder;
}

// The encoder's arguments for raw frames of the options' size on standard input.
std::vector<std::string> rawInput(const CaptureOptions& options) {
    return {"-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-y",
            "-f",
            "rawvideo",
            "-pix_fmt",
            "rgba",
            "-s",
            std::to_string(options.width) + "x" + std::to_string(options.height),
            "-framerate",
            std::to_string(options.fps),
            "-i",
            "pipe:0"};
}

// Says where a stopped capture left its output, once.
void sayStopped(int signal, uint64_t done, uint64_t total, const std::string& where) {
    say("stopped by " + std::string(signalName(signal)) + " after " + std::to_string(done) +
        " of " + std::to_string(total) + " frames; " + where);
}

// This process's frames (the whole span, or one segment) to options.outFile.
int renderVideo(const CaptureOptions& options, const VideoSpan& v) {
    const int progressFd = progressDescriptor();
    const bool job = progressFd >= 0;  // a part of a --jobs run, which speaks for it
    const bool sound = !options.noSound;
    const bool encode = !options.pngFrames && commandOnPath("ffmpeg");
    const fs::path out(options.outFile);
    std::string error;
    Leftovers leftovers;  // removed unless the capture ends with them in place
    if (!makeDirectories(out.parent_path(), &error)) {
        say(error);
        return 1;
    }

    FfmpegPipe ffmpeg;
    std::string picturePath;  // the encoder's file, renamed (or muxed) into out when complete
    std::string wavPath;
    std::string framesDir;
    if (encode) {
        picturePath = partialName(out, sound ? "-picture" : "");
        leftovers.add(picturePath);
        if (sound) {
            wavPath = (fs::path(temporaryFolderSaid()) /
                       ("lumenvale-capture-" + std::to_string(getpid()) + ".wav"))
                          .string();
            leftovers.add(wavPath);
        }
        // Paths go to ffmpeg as "file:" URLs, so no name is read as an option or a protocol.
        if (!ffmpeg.start(joined(joined(joined(rawInput(options), {"-an"}), kVideoCodec),
                                 {"file:" + picturePath}),
                          &error)) {
            say("cannot start ffmpeg: " + error);
            return 1;
        }
    } else {
        const fs::path stem = out.parent_path() / out.stem();
        framesDir = stem.string() + "_frames";
        if (sound)
            wavPath = stem.string() + ".wav";
        if (!options.pngFrames && !job)
            say("the ffmpeg command is not installed; writing PNG frames to " + framesDir + "/" +
                (sound ? " and the sound to " + wavPath : std::string()) + " instead");
        if (!makeDirectories(framesDir, &error)) {
            say(error);
            return 1;
        }
        if (sound)
            leftovers.add(wavPath);
    }
    SoundStream soundStream;
    if (sound && !soundStream.open(v, v.part.first, wavPath, &error)) {
        say("cannot write " + error);
        return 1;
    }

    // The first frame pre-rolls like a still; the rest follow it on the grid.
    ShowCapture capture(options.fps);
    Progress progress(v.part.count, "frames");
    std::unique_ptr<PngWriterPool> pool;
    if (!encode)
        pool = std::make_unique<PngWriterPool>(options.width, options.height);
    uint64_t done = 0;
    bool failed = false;
    for (; done < v.part.count && stopSignal() == 0; ++done) {
        const uint64_t n = v.part.first + done;
        std::vector<uint8_t> pixels = capture.frame(frameTime(n, v.fps));
        if (encode) {
            // ffmpeg can go on after its writes fail; a full disk stops the capture here.
            if (!ffmpeg.write(pixels.data(), pixels.size()) ||
                (done % kDiskCheckFrames == 0 && fileSystemFull(picturePath))) {
                failed = true;
                if (fileSystemFull(picturePath))
                    error = options.outFile + ": " + systemReason(ENOSPC);
                break;
            }
        } else {
            if (pool->failed()) {
                failed = true;
                break;
            }
            // Numbered from the whole span's start, so segments fill one sequence.
            pool->add(framesDir + "/" + pngFrameName(n - v.whole.first), std::move(pixels));
        }
        if (sound && !soundStream.upTo(n + 1, &error)) {
            failed = true;
            break;
        }
        if (job) {
            const std::string line = std::to_string(done + 1) + "\n";
            if (::write(progressFd, line.data(), line.size()) < 0) {
                // The parent run is gone: nothing will join this part.
            }
        } else {
            progress.update(done + 1);
        }
    }
    progress.end();
    const int signal = stopSignal();

    if (!encode) {
        if (!pool->finish())
            failed = true, error = error.empty() ? pool->error() : error;
        if (sound && !failed && !soundStream.close(&error))
            failed = true;
        if (failed) {
            // Frames already whole stay; the one that failed left nothing behind.
            say("cannot write " + error + "; stopped after " + std::to_string(done) + " frames");
            return 1;
        }
        leftovers.keep(wavPath);
        if (signal != 0) {
            if (!job)
                sayStopped(signal, done, v.part.count,
                           framesDir + "/ holds them" +
                               (sound ? " and " + wavPath + " their sound" : std::string()));
            return 128 + signal;
        }
        if (!job)
            say("wrote " + std::to_string(done) + " frames at " + std::to_string(v.fps) +
                " fps to " + framesDir + "/" + (sound ? " and " + wavPath : std::string()));
        return 0;
    }

    if (failed || done == 0) {
        std::string reason;
        if (failed && error.empty() && !ffmpeg.finish(&reason))
            error = options.outFile + ": " + reason;  // ffmpeg ended: it said why
        ffmpeg.kill();
        if (failed) {
            say("cannot write " + (error.empty() ? options.outFile : error) + "; nothing written");
            return 1;
        }
        if (!job)
            say("stopped by " + std::string(signalName(signal)) +
                " before the first frame; nothing written");
        return 128 + signal;
    }
    std::string reason;
    if (!ffmpeg.finish(&reason)) {
        say("cannot write " + options.outFile + ": " + reason + "; nothing written");
        return 1;
    }
    if (sound) {
        if (!soundStream.close(&error)) {
            say("cannot write " + error + "; nothing written");
            return 1;
        }
        // The picture as it is, with the sound of exactly its frames.
        const std::string muxPath = partialName(out, "");
        leftovers.add(muxPath);
        if (!runFfmpeg(joined(joined({"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
                                      "file:" + picturePath, "-i", "file:" + wavPath, "-map", "0:v",
                                      "-map", "1:a", "-c:v", "copy"},
                                     kSoundCodec),
                              {"file:" + muxPath}),
                       &reason)) {
            say("cannot write " + options.outFile + ": " + reason + "; nothing written");
            return 1;
        }
        picturePath = muxPath;
    }
    if (!completeInto(picturePath, options.outFile, double(done) / v.fps, &error)) {
        say(error + "; nothing written");
        return 1;
    }
    leftovers.keep(picturePath);
    if (signal != 0) {
        if (!job)
            sayStopped(signal, done, v.part.count,
                       options.outFile + " holds them" + (sound ? " with their sound" : ""));
        return 128 + signal;
    }
    if (!job)
        say("wrote " + options.outFile + " (" + std::to_string(done) + " frames at " +
            std::to_string(v.fps) + " fps" + (sound ? ", with sound)" : ")"));
    return 0;
}

int coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return 1;
}

uint64_t memoryAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:")
            return kib * 1024;
        meminfo.ignore(1 << 10, '\n');
    }
    return 0;
}

// One job of a --jobs run: this program again on its segment, reporting frames on a pipe.
struct Job {
    pid_t pid = -1;
    int progressFd = -1;
    uint64_t done = 0;
    std::string pending;  // an unfinished progress line
    std::string message;  // the first line it had to say (why it failed)
    int status = 0;
    bool running = false;
};

// This process's environment with `name` set to `value` (replaced where it was set already).
std::vector<std::string> jobEnvironment(const std::string& name, const std::string& value) {
    std::vector<std::string> environment;
    const std::string prefix = name + "=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            environment.emplace_back(*e);
    }
    environment.push_back(prefix + value);
    return environment;
}

bool startJob(const CaptureOptions& options, int index, int count, const std::string& out,
              int threadsPerJob, Job* job, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe: " + systemReason(errno);
        return false;
    }
    std::vector<std::string> args = {
        "lumenvale-capture",
        "--size",
        std::to_string(options.width) + "x" + std::to_string(options.height),
        "--fps",
        std::to_string(options.fps),
        "--from",
        std::to_string(options.fromMs),
        "--segment",
        std::to_string(index) + "/" + std::to_string(count),
        "--no-sound",
        "--out",
        out};
    if (options.toMs >= 0)
        args.insert(args.end(), {"--to", std::to_string(options.toMs)});
    if (options.pngFrames)
        args.push_back("--png-frames");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The job's environment is made here, before the fork: between fork and exec the child
    // may only make async-signal-safe calls, and setenv is not one (another thread of this
    // process can hold the environment's lock at the moment of the fork).
    std::vector<std::string> environment =
        jobEnvironment(kProgressFdVariable, std::to_string(kChildProgressFd));
    // The software renderer's threads shared out between the jobs, unless set already.
    if (std::getenv("LP_NUM_THREADS") == nullptr)
        environment.push_back("LP_NUM_THREADS=" + std::to_string(threadsPerJob));
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "fork: " + systemReason(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(fds[1], kChildProgressFd);  // dup2 clears close-on-exec on the copy
        execve("/proc/self/exe", argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    job->pid = pid;
    job->progressFd = fds[0];
    job->running = true;
    return true;
}

void readProgress(Job& job) {
    char buffer[512];
    for (;;) {
        const ssize_t n = read(job.progressFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        job.pending.append(buffer, static_cast<size_t>(n));
    }
    size_t end;
    while ((end = job.pending.find('\n')) != std::string::npos) {
        if (job.pending[0] == '!') {
            if (job.message.empty())
                job.message = job.pending.substr(1, end - 1);
        } else {
            job.done = std::strtoull(job.pending.substr(0, end).c_str(), nullptr, 10);
        }
        job.pending.erase(0, end + 1);
    }
}

// The concat demuxer's list of `files`, each quoted. A segment's sound runs a little past its
// picture (its last packet is whole), so where a picture's length is known the next segment
// starts there and the sound past it is cut: otherwise the joined picture has a gap at each
// join.
std::string concatList(const std::vector<std::string>& files) {
    std::string list = "ffconcat version 1.0\n";
    for (const std::string& file : files) {
        double picture = 0.0;
        std::string ignored;
        const bool known =
            commandOnPath("ffprobe") && mediaDuration(file, &picture, &ignored, true);
        std::string quoted;
        for (char c : fs::absolute(file).string()) {
            if (c == '\'')
                quoted += "'\\''";
            else
                quoted += c;
        }
        list += "file '" + quoted + "'\n";
        if (known) {
            char seconds[64];
            std::snprintf(seconds, sizeof seconds, "%.6f", picture);
            list += std::string("duration ") + seconds + "\noutpoint " + seconds + "\n";
        }
    }
    return list;
}

// Joins `parts` in order into out, the picture copied; the sound from `wavPath`, or from the
// parts themselves when it is empty (and they have any).
bool concatenate(const std::vector<std::string>& parts, const std::string& wavPath, bool sound,
                 const std::string& out, double seconds, Leftovers* leftovers, std::string* error) {
    const std::string listPath = (fs::path(temporaryFolderSaid()) /
                                  ("lumenvale-capture-" + std::to_string(getpid()) + ".ffconcat"))
                                     .string();
    leftovers->add(listPath);
    const std::string list = concatList(parts);
    if (!writeWholeFile(listPath, list.data(), list.size(), error)) {
        *error = "cannot write " + *error;
        return false;
    }
    const std::string partial = partialName(fs::path(out), "");
    leftovers->add(partial);
    std::vector<std::string> args = {
        "-hide_banner", "-nostdin", "-loglevel", "error",           "-y", "-f", "concat",
        "-safe",        "0",        "-i",        "file:" + listPath};
    if (!wavPath.empty())
        args = joined(args, {"-i", "file:" + wavPath, "-map", "0:v", "-map", "1:a"});
    else
        args = joined(args, {"-map", "0:v", "-map", "0:a?"});
    // The segments' own timestamps: a segment's sound starts before its picture (the AAC
    // encoder's priming), and without -copyts the whole joined picture moves by that much.
    args = joined(args, {"-copyts", "-c:v", "copy"});
    if (sound)
        args = joined(args, kSoundCodec);
    args.push_back("file:" + partial);
    std::string reason;
    if (!runFfmpeg(args, &reason)) {
        *error = "cannot write " + out + ": " + reason;
        return false;
    }
    if (!completeInto(partial, out, seconds, error))
        return false;
    leftovers->keep(partial);
    return true;
}

// The span over `count` processes at once, joined into options.outFile.
int renderWithJobs(const CaptureOptions& options, const VideoSpan& v, int count) {
    const bool sound = !options.noSound;
    const bool encode = !options.pngFrames && commandOnPath("ffmpeg");
    const fs::path out(options.outFile);
    std::string error;
    Leftovers leftovers;
    if (!makeDirectories(out.parent_path(), &error)) {
        say(error);
        return 1;
    }
    CaptureOptions jobOptions = options;
    std::vector<std::string> parts;
    std::string wavPath;
    const fs::path stem = out.parent_path() / out.stem();
    const std::string framesDir = stem.string() + "_frames";
    bool framesDirExisted = false;
    if (encode) {
        // The parts lie beside the output: as large as it, on the disk meant to hold it.
        const std::string partsDir =
            (out.parent_path() /
             ("." + out.stem().string() + ".lumenvale-" + std::to_string(getpid()) + "-parts"))
                .string();
        leftovers.add(partsDir);
        if (!makeDirectories(partsDir, &error)) {
            say(error);
            return 1;
        }
        for (int k = 1; k <= count; ++k)
            parts.push_back(partsDir + "/part-" + std::to_string(k) + out.extension().string());
        if (sound) {
            wavPath = (fs::path(temporaryFolderSaid()) /
                       ("lumenvale-capture-" + std::to_string(getpid()) + ".wav"))
                          .string();
            leftovers.add(wavPath);
        }
    } else {
        if (!options.pngFrames)
            say("the ffmpeg command is not installed; writing PNG frames to " + framesDir + "/" +
                (sound ? " and the sound to " + stem.string() + ".wav" : std::string()) +
                " instead");
        jobOptions.pngFrames = true;
        std::error_code ec;
        framesDirExisted = fs::exists(framesDir, ec);
        if (sound) {
            wavPath = stem.string() + ".wav";
            leftovers.add(wavPath);
        }
        // Every job writes its frames into the one sequence.
        parts.assign(static_cast<size_t>(count), options.outFile);
    }

    const int threadsPerJob = std::max(1, coresAvailable() / count);
    std::vector<Job> jobs(static_cast<size_t>(count));
    bool failed = false;
    for (int k = 0; k < count && !failed; ++k) {
        if (!startJob(jobOptions, k + 1, count, parts[static_cast<size_t>(k)], threadsPerJob,
                      &jobs[static_cast<size_t>(k)], &error)) {
            say("cannot start a job: " + error);
            failed = true;
        }
    }
    // The whole span's sound, streamed while the jobs render.
    if (sound && !failed) {
        SoundStream soundStream;
        if (!soundStream.open(v, v.whole.first, wavPath, &error) ||
            !soundStream.upTo(v.whole.first + v.whole.count, &error) ||
            !soundStream.close(&error)) {
            say("cannot write " + error);
            failed = true;
        }
    }

    Progress progress(v.whole.count, "frames");
    int forwarded = 0;
    ptrdiff_t firstFailure = -1;  // the job whose failure ended the run
    for (;;) {
        if ((failed || stopSignal() != 0) && forwarded == 0) {
            forwarded = failed ? SIGTERM : stopSignal();
            for (Job& job : jobs)
                if (job.running)
                    ::kill(job.pid, forwarded);
        }
        std::vector<pollfd> fds;
        for (Job& job : jobs)
            if (job.running)
                fds.push_back({job.progressFd, POLLIN, 0});
        if (fds.empty())
            break;
        poll(fds.data(), fds.size(), 200);
        uint64_t done = 0;
        for (Job& job : jobs) {
            if (job.running) {
                readProgress(job);
                int status = 0;
                const pid_t r = waitpid(job.pid, &status, WNOHANG);
                if (r == job.pid) {
                    readProgress(job);
                    job.running = false;
                    job.status = status;
                    close(job.progressFd);
                    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                    if (!ok && forwarded == 0 && !failed) {
                        failed = true;
                        firstFailure = &job - jobs.data();
                    }
                }
            }
            done += job.done;
        }
        if (!failed && forwarded == 0)
            progress.update(std::min(done, v.whole.count));
    }
    progress.end();

    const int signal = stopSignal();
    uint64_t rendered = 0;
    for (const Job& job : jobs) rendered += job.done;
    if (failed || signal != 0) {
        if (!encode) {
            // The sequence is incomplete: the frames written go, and the folder if it is ours.
            std::error_code ec;
            for (uint64_t n = 0; n < v.whole.count; ++n)
                fs::remove(fs::path(framesDir) / pngFrameName(n), ec);
            if (!framesDirExisted)
                fs::remove(framesDir, ec);
        }
        if (firstFailure >= 0) {
            const Job& job = jobs[static_cast<size_t>(firstFailure)];
            const int code =
                WIFEXITED(job.status) ? WEXITSTATUS(job.status) : 128 + WTERMSIG(job.status);
            say(!job.message.empty()
                    ? job.message
                    : "job " + std::to_string(firstFailure + 1) + " of " + std::to_string(count) +
                          " failed with exit code " + std::to_string(code) + "; nothing written");
            return 1;
        }
        if (signal != 0) {
            say("stopped by " + std::string(signalName(signal)) + " after " +
                std::to_string(rendered) + " of " + std::to_string(v.whole.count) +
                " frames over " + std::to_string(count) +
                " jobs; the unfinished parts are removed, nothing written");
            return 128 + signal;
        }
        return 1;
    }
    if (encode && !concatenate(parts, wavPath, sound, options.outFile,
                               double(v.whole.count) / v.fps, &leftovers, &error)) {
        say(error + "; nothing written");
        return 1;
    }
    leftovers.keep(encode ? std::string() : wavPath);
    if (encode)
        say("wrote " + options.outFile + " (" + std::to_string(v.whole.count) + " frames at " +
            std::to_string(v.fps) + " fps over " + std::to_string(count) + " jobs" +
            (sound ? ", with sound)" : ")"));
    else
        say("wrote " + std::to_string(v.whole.count) + " frames at " + std::to_string(v.fps) +
            " fps over " + std::to_string(count) + " jobs to " + framesDir + "/" +
            (sound ? " and " + wavPath : std::string()));
    return 0;
}

}  // namespace

int defaultJobs(uint64_t frameCount, int fps, int width, int height, int cores,
                uint64_t availableBytes) {
    const uint64_t perJob =
        kJobBaseBytes + kJobBytesPerPixel * static_cast<uint64_t>(width) * height;
    uint64_t jobs = static_cast<uint64_t>(std::max(1, cores));
    if (availableBytes > 0)
        jobs = std::min(jobs, availableBytes / perJob);
    jobs = std::min(jobs, frameCount / (2 * static_cast<uint64_t>(fps)));
    return static_cast<int>(std::max<uint64_t>(1, jobs));
}

namespace {

// The jobs a video gets: one for a segment, else --jobs or the default, never more than frames.
int jobsFor(const CaptureOptions& options, const VideoSpan& v) {
    if (options.segmentCount > 0)
        return 1;
    const int jobs = options.jobs > 0
                         ? options.jobs
                         : defaultJobs(v.whole.count, v.fps, options.width, options.height,
                                       coresAvailable(), memoryAvailable());
    return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(jobs), v.whole.count));
}

}  // namespace

int captureVideoOverJobs(const CaptureOptions& options) {
    VideoSpan v;
    int status = 0;
    if (!videoSpan(options, &v, &status))
        return status;
    const int jobs = jobsFor(options, v);
    return jobs > 1 ? renderWithJobs(options, v, jobs) : -1;
}

int captureVideo(const CaptureOptions& options) {
    VideoSpan v;
    int status = 0;
    if (!videoSpan(options, &v, &status))
        return status;
    if (options.segmentCount > 0 && v.part.count == 0) {
        say("segment " + std::to_string(options.segmentIndex) + "/" +
            std::to_string(options.segmentCount) + " holds no frame of " +
            std::to_string(v.whole.count));
        return 2;
    }
    const int jobs = jobsFor(options, v);
    return jobs > 1 ? renderWithJobs(options, v, jobs) : renderVideo(options, v);
}

int joinSegments(const CaptureOptions& options) {
    for (const std::string& segment : options.joinInputs) {
        std::error_code ec;
        if (!fs::is_regular_file(segment, ec)) {
            say(segment + ": no such file");
            return 2;
        }
        if (fs::equivalent(segment, options.outFile, ec)) {
            say(segment + " is the output file too");
            return 2;
        }
    }
    if (!commandOnPath("ffmpeg")) {
        say("joining videos needs the ffmpeg command, which is not installed");
        return 1;
    }
    std::string error;
    const fs::path out(options.outFile);
    if (!makeDirectories(out.parent_path(), &error)) {
        say(error);
        return 1;
    }
    Leftovers leftovers;
    if (!concatenate(options.joinInputs, "", true, options.outFile, 0.0, &leftovers, &error)) {
        say(error + "; nothing written");
        return 1;
    }
    say("wrote " + options.outFile + " from " + std::to_string(options.joinInputs.size()) +
        " segments");
    return 0;
}
