// lumenvale-capture's command line and the frames it renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The frame rate of the grid that stills and sheets pre-roll on when --fps is not given: the
// rate videos are usually made at, so a still matches that video's frame.
constexpr int kDefaultGridFps = 30;
// A sheet's tiles unless --size says otherwise, and the largest it accepts.
constexpr int kDefaultTileWidth = 256;   // pixels
constexpr int kDefaultTileHeight = 144;  // pixels
constexpr int kMaxTileWidth = 1280;      // pixels
constexpr int kMaxTileHeight = 720;      // pixels

enum class CaptureMode { Stills, Video, Sheet, Join };

struct CaptureOptions {
    int width = 1280;  // pixels; a sheet's tile when mode is Sheet
    int height = 720;  // pixels
    // Stills: one PNG per show time.
    std::vector<uint32_t> stillTimes;  // ms of show time
    std::string outDir;
    // Video: frames at `fps` from `fromMs` (inclusive) to `toMs` (exclusive). With stills or a
    // sheet, `fps` is the grid they pre-roll on (0 = kDefaultGridFps).
    int fps = 0;
    uint32_t fromMs = 0;
    int64_t toMs = -1;  // -1 = the end of the track
    std::string outFile;
    bool pngFrames = false;  // a video as PNG frames and a WAV even when ffmpeg is installed
    // Sheet: one tile per order of the song, as one PNG.
    std::string sheetFile;
    // Video over processes: `jobs` consecutive spans rendered at once (0 = what the machine
    // has), or only the `segmentIndex`-th (1-based) of `segmentCount` equal spans.
    int jobs = 0;
    int segmentIndex = 0;  // 0 = the whole span
    int segmentCount = 0;
    bool noSound = false;  // the picture alone: no sound track, no WAV
    // --join OUT SEGMENTS...: segment files joined in order into outFile.
    std::vector<std::string> joinInputs;
    bool help = false;
    bool version = false;

    CaptureMode mode() const {
        if (!joinInputs.empty())
            return CaptureMode::Join;
        if (!sheetFile.empty())
            return CaptureMode::Sheet;
        return stillTimes.empty() ? CaptureMode::Video : CaptureMode::Stills;
    }
    bool video() const { return mode() == CaptureMode::Video; }
    int gridFps() const { return fps > 0 ? fps : kDefaultGridFps; }
};

// Parses argv[1..]; false with a reason in `error` on bad options.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error);
const char* captureUsage();

// Whether ffmpeg is asked for a container it writes with the video and sound codecs used
// (mp4, mkv, mov, m4v by the file name's extension, any case).
bool videoContainerKnown(const std::string& path);

// The show time of frame n at `fps` frames a second: n * 1000 / fps, exact integer arithmetic.
uint32_t frameTime(uint64_t frame, int fps);
// The frames n with fromMs <= frameTime(n) < toMs.
struct FrameSpan {
    uint64_t first = 0;
    uint64_t count = 0;
};
FrameSpan framesBetween(uint32_t fromMs, uint32_t toMs, int fps);
// The index-th (1-based) of `count` consecutive spans of nearly equal length that `whole` splits
// into; together they hold every frame of it once, in order.
FrameSpan segmentOf(FrameSpan whole, int index, int count);
