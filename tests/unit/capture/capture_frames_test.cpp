// Which frames a capture pre-rolls, and what a storyboard sheet shows where (no GPU here).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/pattern_sync.h"
#include "capture_video.h"
#include "contact_sheet.h"
#include "show_capture.h"
#include "stage/scene_table.h"

namespace {

TEST(CapturePreroll, RunsOnTheGridFromJustBeforeTheWindowToJustBeforeTheFrame) {
    struct Case {
        uint32_t windowStart, t;
        int fps;
        uint64_t first, count;
    };
    const Case cases[] = {
        {0, 0, 30, 0, 0},                // the show's first frame needs nothing before it
        {0, 100, 30, 0, 3},              // 0, 33, 66 ms; 100 is frame 3 itself
        {0, 101, 30, 0, 4},              // off the grid: frame 3 (100 ms) comes first
        {1000, 1000, 30, 29, 1},         // the window's first frame: only the one before it
        {1000, 1500, 30, 29, 16},        // 966 .. 1466 ms
        {1010, 1500, 30, 30, 15},        // 1000 ms is the last frame before 1010
        {120000, 125000, 10, 1199, 51},  // a coarser grid
        {120000, 125000, 60, 7199, 301},
    };
    for (const Case& c : cases) {
        const FrameSpan s = prerollFrames(c.windowStart, c.t, c.fps);
        EXPECT_EQ(s.first, c.first) << c.windowStart << " .. " << c.t << " at " << c.fps;
        EXPECT_EQ(s.count, c.count) << c.windowStart << " .. " << c.t << " at " << c.fps;
        if (s.count > 0) {
            EXPECT_LT(frameTime(s.first + s.count - 1, c.fps), c.t);
            EXPECT_GE(frameTime(s.first + s.count, c.fps), c.t);
        }
    }
}

// A song of 66 orders of 128 rows, order k playing pattern k: each order lasts 3750 ms.
PatternSync evenSong() {
    std::vector<uint8_t> bytes(kPatternDataSize, 0);
    for (int p = 0; p < kPatternCount; ++p) {
        const int32_t rows = 128;
        std::memcpy(&bytes[pattern_data::rowCountOffset(p)], &rows, 4);
    }
    for (int k = 0; k < kOrderCount; ++k) {
        const int32_t pattern = k;
        std::memcpy(&bytes[pattern_data::orderOffset(k)], &pattern, 4);
    }
    return PatternSync(bytes.data(), bytes.size());
}

TEST(CaptureSheet, ATileInTheMiddleOfEveryOrderOnTheGridWithTheRowsPlayingThere) {
    const PatternSync song = evenSong();
    const std::vector<SheetTile> tiles = sheetTiles(song, 30);
    ASSERT_EQ(tiles.size(), 66u);
    struct Case {
        int order;
        uint32_t timeMs;  // the grid frame nearest 3750 * order + 1875
        const char* label;
        const char* caption;  // the scene's class beside its label: two scenes say "City"
        size_t row;           // the scene-table row playing there
    };
    const Case cases[] = {
        {0, 1866, "City", "BigCity (City)", 0},
        {16, 61866, "City", "BigCity (City)", 0},
        {17, 65633, "CubeDrill", "CubeDrill (CubeDrill)", 1},
        {28, 106866, "TextFlow", "TextFlow (TextFlow)", 3},
        {30, 114366, "BarfTunnel", "Tunnel (BarfTunnel)", 4},
        {38, 144366, "City", "Interchange (City)", 5},
        {51, 193133, "LightWall", "Wall (LightWall)", 6},
        {65, 245633, "City", "BigCity (City)", 0},
    };
    for (const Case& c : cases) {
        const SheetTile& tile = tiles[c.order];
        EXPECT_EQ(tile.order, c.order);
        EXPECT_EQ(tile.timeMs, c.timeMs) << "order " << c.order;
        EXPECT_EQ(tile.label, c.label) << "order " << c.order;
        EXPECT_EQ(tile.caption, c.caption) << "order " << c.order;
        EXPECT_EQ(tile.built, sceneTable()[c.row].built()) << "order " << c.order;
    }
    for (const SheetTile& tile : tiles) {
        EXPECT_EQ(frameTime(framesBetween(0, tile.timeMs, 30).count, 30), tile.timeMs)
            << "order " << tile.order << " is off the grid";
        EXPECT_GE(tile.timeMs, 3750u * tile.order);
        EXPECT_LT(tile.timeMs, 3750u * (tile.order + 1));
    }
}

TEST(CaptureJobs, OneACoreWithinMemoryAndNoneTooShort) {
    constexpr uint64_t kGiB = 1ull << 30;
    struct Case {
        uint64_t frames;
        int fps, width, height, cores;
        uint64_t memory;  // bytes available, 0 = unknown
        int jobs;
    };
    const Case cases[] = {
        {8060, 30, 640, 360, 8, 32 * kGiB, 8},     // the whole show on a big machine
        {8060, 30, 640, 360, 8, 3 * kGiB, 2},      // memory bounds it
        {8060, 30, 3840, 2160, 16, 10 * kGiB, 4},  // a 4K frame's buffers count
        {8060, 30, 640, 360, 8, 0, 8},             // no figure for memory: the cores
        {90, 30, 640, 360, 8, 32 * kGiB, 1},       // three seconds: one job, a second for two
        {120, 30, 640, 360, 8, 32 * kGiB, 2},
        {8060, 30, 640, 360, 1, 32 * kGiB, 1},
        {8060, 30, 640, 360, 8, 100u << 20, 1},  // never none
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultJobs(c.frames, c.fps, c.width, c.height, c.cores, c.memory), c.jobs)
            << c.frames << " frames at " << c.width << "x" << c.height << ", " << c.cores
            << " cores, " << (c.memory >> 20) << " MiB";
}

TEST(CaptureSheet, LayoutAndCaptionTime) {
    const SheetLayout big = sheetLayout(256, 144, 66);
    EXPECT_EQ(big.columns, 11);
    EXPECT_EQ(big.rows, 6);
    EXPECT_EQ(big.captionHeight, 20);
    EXPECT_EQ(big.width(), 2 + 11 * (256 + 2));
    EXPECT_EQ(big.height(), 2 + 6 * (144 + 20 + 2));
    EXPECT_EQ(big.pictureX(12), 2 + 258);
    EXPECT_EQ(big.pictureY(12), 2 + 166);
    EXPECT_EQ(sheetLayout(64, 36, 66).captionHeight, 12) << "captions stay readable";
    EXPECT_EQ(sheetLayout(1280, 720, 66).captionHeight, 40);
    EXPECT_EQ(sheetLayout(64, 36, 67).rows, 7);

    EXPECT_EQ(formatShowTime(0), "0:00.000");
    EXPECT_EQ(formatShowTime(61234), "1:01.234");
    EXPECT_EQ(formatShowTime(267000), "4:27.000");
}

}  // namespace
