// Frames of the show as lumenvale-capture renders them: on the headless device, after the
// show's start-up, with the platform timer following the captured show time.
//
// A frame of a capture must be the frame a run from the first note gives. Scenes derive their
// picture from the show time, but also from state that earlier frames left behind: the
// module-wide last-hit times of their beat flashes, and motion that runs on the platform timer
// from the scene's first frame in a window (the city's falling cubes). So before a frame that
// does not follow the previous one on the frame-rate grid, the capture replays the scenes at
// that frame rate from the start of the earliest scene window holding the frame's time: the
// pre-roll. Pre-roll frames draw the active scenes only (no post chain, no logo, no read-back)
// into a small target of their own, since nothing a scene keeps depends on the picture size.
//
// Exact when every earlier frame of the process lay on the grid or before the pre-roll's start
// (a video, a sheet, one still, stills in ascending order). A still off the grid leaves no
// trace: the song position and every scene keep aside what a frame changes in them before it
// and get it back after it, so the run goes on along the grid from the frame before the still,
// and stills in ascending order replay each scene window once whether on the grid or not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture_options.h"

namespace lv::gpu {
class Texture;
}

// Points the platform timer at the capture clock (the show time of the frame being rendered).
// Call once before the show's start-up.
void installCaptureClock();

// The frames of a pre-roll before show time `t`: from the last grid frame before `windowStartMs`
// (so the song position's previous update lies outside the window, as in a run from the start)
// up to, not including, the first grid frame at or after t. `count` 0 when t needs none.
FrameSpan prerollFrames(uint32_t windowStartMs, uint32_t t, int fps);

// The earliest start (ms) of the windows of built scenes that hold t, or -1 when none does.
int64_t earliestWindowStartHolding(uint32_t t);

class ShowCapture {
public:
    // After runStartupSequence on a GraphicsDevice; `fps` is the frame rate of the grid.
    explicit ShowCapture(int fps);
    ~ShowCapture();
    ShowCapture(const ShowCapture&) = delete;
    ShowCapture& operator=(const ShowCapture&) = delete;

    // The back buffer after renderFrame(t), RGBA8 top row first, alpha 255 everywhere (the
    // window shows no alpha, so a picture of it has none). Pre-rolls when needed.
    std::vector<uint8_t> frame(uint32_t t);

    int fps() const { return fps_; }
    // Pre-roll frames rendered so far (the figures in the tool's report and in tests).
    uint64_t prerollCount() const { return prerollCount_; }

private:
    void preroll(uint64_t first, uint64_t end);

    int fps_;
    // The run so far covers grid frames up to nextFrame_ - 1 with nothing off the grid between
    // (stills off the grid put back what they changed).
    bool onGrid_ = false;
    uint64_t nextFrame_ = 0;
    uint64_t prerollCount_ = 0;
    std::unique_ptr<lv::gpu::Texture> prerollTarget_;
};
