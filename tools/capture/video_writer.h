// Where captured frames go: PNG files, or the ffmpeg command's standard input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether an executable named `name` is on PATH.
bool commandOnPath(const std::string& name);

// A WAV file (16-bit PCM) of interleaved samples.
std::vector<uint8_t> encodeWav(const int16_t* samples, size_t frameCount, int channels, int rate);

// Runs ffmpeg with the given arguments (no shell involved) and feeds raw RGBA frames to it.
// The encoder never outlives this process: it dies with it, and a destroyed pipe that was not
// finished kills it. It runs in a process group of its own, so a Ctrl-C at the terminal reaches
// only this process, which then finishes the file. What ffmpeg says on standard error is kept
// for the one line a failure prints.
class FfmpegPipe {
public:
    FfmpegPipe() = default;
    ~FfmpegPipe();
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    // `feed`: whether frames go to its standard input (else it reads /dev/null). `program` is
    // ffmpeg, or another of its tools.
    bool start(const std::vector<std::string>& arguments, std::string* error, bool feed = true,
               const char* program = "ffmpeg");
    // False when ffmpeg is gone.
    bool write(const void* data, size_t size);
    // Closes the pipe and waits; true when ffmpeg exited with 0, else its reason in `error`.
    bool finish(std::string* error);
    // Ends ffmpeg at once (the file it wrote is then unusable) and waits for it.
    void kill();
    int pid() const { return pid_; }
    // What it wrote on standard output and standard error (the last 16 KiB).
    const std::string& messages() const { return messages_; }

private:
    void collectMessages();
    int fd_ = -1;
    int pid_ = -1;
    int messagesFd_ = -1;
    std::string messages_;
};

// Runs ffmpeg to its end with nothing on its standard input; true when it exited with 0.
bool runFfmpeg(const std::vector<std::string>& arguments, std::string* error);

// The line of ffmpeg's standard error that says what went wrong (the last that is not its
// closing "Conversion failed!"), without its "[muxer @ 0x...]" prefix.
std::string ffmpegReason(const std::string& messages);

// The length of the media file at `path` as ffprobe reads it; false when it reads none (a file
// cut short has no index, so it has no length either). ffmpeg can end with 0 after a write that
// failed, so a finished file is read back before it counts as written.
// With `pictureOnly`, the length of its first video stream alone.
bool mediaDuration(const std::string& path, double* seconds, std::string* error,
                   bool pictureOnly = false);
