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
class FfmpegPipe {
public:
    FfmpegPipe() = default;
    ~FfmpegPipe();
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    bool start(const std::vector<std::string>& arguments, std::string* error);
    bool write(const void* data, size_t size);
    // Closes the pipe and waits; true when ffmpeg exited with 0.
    bool finish(std::string* error);

private:
    int fd_ = -1;
    int pid_ = -1;
};
