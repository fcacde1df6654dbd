// What a capture leaves on disk, and how it stops: the temporary folder, files written with the
// reason of a failure, the sound streamed into a WAV, and SIGINT / SIGTERM turned into a flag
// the render loops look at between frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The folder for temporary files: TMPDIR when it names a folder this process can write in,
// else /tmp. When TMPDIR is set but unusable, `notice` says why and that /tmp is used instead.
std::string temporaryFolder(std::string* notice);

// "the reason" of errno, as the C library words it.
std::string systemReason(int error);

// Writes `bytes` to `path` as a new file; false with "PATH: reason" in `error`, and no file
// left behind, when any step fails (a full disk shows at the write or at the close).
bool writeWholeFile(const std::string& path, const void* bytes, size_t size, std::string* error);

// A 16-bit PCM WAV written as its samples arrive; the header's lengths are set by close().
class WavStream {
public:
    WavStream() = default;
    ~WavStream();
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    bool open(const std::string& path, int channels, int rate, std::string* error);
    bool append(const int16_t* samples, size_t frameCount, std::string* error);
    // Writes the lengths and closes; false (the reason in `error`) when any write failed.
    bool close(std::string* error);
    const std::string& path() const { return path_; }
    uint64_t frames() const { return frames_; }

private:
    bool fail(std::string* error);
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    uint64_t frames_ = 0;
};

// Files a capture made and removes unless told to keep them: temporary files always, partial
// output when the capture fails. Removed in the destructor.
class Leftovers {
public:
    ~Leftovers() { removeAll(); }
    void add(const std::string& path) { paths_.push_back(path); }
    void keep(const std::string& path);
    void removeAll();

private:
    std::vector<std::string> paths_;  // files, or folders removed with what they hold
};

// SIGINT and SIGTERM set the stop flag instead of ending the process; the capture finishes
// what it can and exits with 128 + the signal.
void installStopSignals();
// The signal that asked the capture to stop, 0 while none did.
int stopSignal();

// Encodes and writes PNGs on worker threads while the main thread renders the next frames. A
// failed write leaves no file behind and is kept with its reason; the caller stops adding then.
class PngWriterPool {
public:
    PngWriterPool(int width, int height);
    ~PngWriterPool();
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    void add(std::string path, std::vector<uint8_t> pixels);
    // Whether a write failed so far ("PATH: reason" in error() then).
    bool failed() const;
    // Waits for every write; false when one failed.
    bool finish();
    std::string error() const;

private:
    struct Shared;
    Shared* shared_;
};

// The line on standard error that says how far a capture is and how long the rest will take,
// redrawn at most twice a second.
class Progress {
public:
    Progress(uint64_t total, const char* things)
        : total_(total), things_(things), start_(Clock::now()), last_(start_) {}
    void update(uint64_t done) {
        const auto now = Clock::now();
        if (ended_ || (done < total_ && now - last_ < std::chrono::milliseconds(500)))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double fps = seconds > 0.0 ? done / seconds : 0.0;
        const double left = fps > 0.0 ? (total_ - done) / fps : 0.0;
        std::fprintf(stderr, "\rlumenvale-capture: %llu/%llu %s, %.1f a second, %d:%02d left   ",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                     things_, fps, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        if (done == total_)
            std::fprintf(stderr, "\n");
        ended_ = done == total_;
    }
    // Ends the progress line before another line is printed.
    void end() {
        if (!ended_ && last_ != start_)
            std::fprintf(stderr, "\n");
        ended_ = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    uint64_t total_;
    const char* things_;  // what is counted: "frames", "stills"
    Clock::time_point start_, last_;
    bool ended_ = false;
};
