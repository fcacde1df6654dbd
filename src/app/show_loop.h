// The main loop's source in the show: the window system's queue, the music player, the
// system timer and the frame composition, and what the watching keys do to them.
#pragma once

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "audio/pattern_sync.h"

// The show time of every order's first row, ms, in order.
std::vector<uint32_t> orderStartTimes(const PatternSync& sync);

// The song position the picture at show time t shows (rows switch half a row early, as
// PatternSync::update has it); past the end, the last order's row count goes on.
SongPosition songPositionAt(const PatternSync& sync, uint32_t t);

// The overlay's lines: "12:32  ..." with the scenes on the screen, frames per second and the
// frame time.
std::vector<std::string> overlayLines(SongPosition position, const std::string& scenes,
                                      const FrameStats& stats);

// Where F12 puts a frame: the pictures folder when there is one, else the working directory,
// as lumenvale-ORDER-ROW-STAMP.png.
std::string framePicturePath(const std::string& picturesFolder, const std::string& workingFolder,
                             SongPosition position, const std::string& stamp);

class ShowLoopSource : public LoopSource {
public:
    // startedFullscreen: the window was made full screen in the chosen mode at start-up.
    ShowLoopSource(lv::os::Window* window, bool startedFullscreen)
        : window_(window), startedFullscreen_(startedFullscreen) {}
    bool peekMessage(lv::os::QueuedMessage& message) override;
    void dispatch(const lv::os::QueuedMessage& message) override;
    int32_t musicPosition() override;
    uint32_t now() override;
    void renderFrame(uint32_t t, const FrameStats* overlay) override;
    void pauseMusic(bool paused) override;
    void seekMusic(uint32_t ms) override;
    void saveFrame() override;
    void toggleFullscreen() override;
    void presentAgain() override;
    void idle() override;

private:
    lv::os::Window* window_;
    bool startedFullscreen_;  // until the first switch to a window
    uint32_t lastT_ = 0;      // ms of show time of the frame on the screen
    bool overlayShown_ = false;
};
