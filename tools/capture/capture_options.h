// lumenvale-capture's command line and the frames it renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CaptureOptions {
    int width = 1280;   // pixels
    int height = 720;   // pixels
    // Stills: one PNG per show time.
    std::vector<uint32_t> stillTimes;  // ms of show time
    std::string outDir;
    // Video: frames at `fps` from `fromMs` (inclusive) to `toMs` (exclusive).
    int fps = 0;
    uint32_t fromMs = 0;
    int64_t toMs = -1;  // -1 = the end of the track
    std::string outFile;
    bool help = false;

    bool video() const { return fps > 0; }
};

// Parses argv[1..]; false with a reason in `error` on bad options.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error);
const char* captureUsage();

// The show time of frame n at `fps` frames a second: n * 1000 / fps, exact integer arithmetic.
uint32_t frameTime(uint64_t frame, int fps);
// The frames n with fromMs <= frameTime(n) < toMs.
struct FrameSpan {
    uint64_t first = 0;
    uint64_t count = 0;
};
FrameSpan framesBetween(uint32_t fromMs, uint32_t toMs, int fps);
