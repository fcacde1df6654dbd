// The show's side of the watching controls without a window or a device: where the orders
// start, which position a show time shows, the overlay's lines and font, and where F12 writes.
#include "app/show_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/overlay_text.h"
#include "platform/os/system.h"

namespace {

// A song whose orders each play a pattern of 64 rows, except order 1 with 32 and order 2 with
// 1 (so the starts are not evenly spaced).
PatternSync makeSync() {
    std::vector<uint8_t> bytes(kPatternDataSize, 0);
    const auto put32 = [&](size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    for (int p = 0; p < kPatternCount; ++p) put32(pattern_data::rowCountOffset(p), 64);
    put32(pattern_data::rowCountOffset(1), 32);
    put32(pattern_data::rowCountOffset(2), 1);
    for (int k = 0; k < kOrderCount; ++k) put32(pattern_data::orderOffset(k), k);
    return PatternSync(bytes.data(), bytes.size());
}

TEST(ShowLoop, OrderStartsAndTheShownPosition) {
    const PatternSync sync = makeSync();
    const std::vector<uint32_t> starts = orderStartTimes(sync);
    ASSERT_EQ(starts.size(), static_cast<size_t>(kOrderCount));
    EXPECT_EQ(starts[0], 0u);
    for (int k = 0; k < kOrderCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(starts[static_cast<size_t>(k)],
                  static_cast<uint32_t>(sync.songPositionToMs(k, 0)));
        // Each order's start shows its own first row, as a jump lands there.
        const SongPosition at = songPositionAt(sync, starts[static_cast<size_t>(k)]);
        EXPECT_EQ(at.order, k);
        EXPECT_EQ(at.row, 0);
    }
    struct Case {
        uint32_t t;  // ms
        SongPosition expected;
    };
    const Case cases[] = {
        {0, {0, 0}},
        {14, {0, 0}},  // half a row (14.6 ms) rounds up
        {15, {0, 1}},
        {starts[1] - 14, {1, 0}},          // the next order half a row early
        {starts[2] + 20, {3, 0}},          // order 2's single row is over after one row
        {starts[65] + 70 * 29, {65, 69}},  // past the end the last order's rows go on
    };
    for (const Case& c : cases) {
        const SongPosition at = songPositionAt(sync, c.t);
        EXPECT_EQ(at.order, c.expected.order) << c.t;
        EXPECT_EQ(at.row, c.expected.row) << c.t;
    }
}

TEST(ShowLoop, OverlayLinesAndWhereFramesGo) {
    const std::vector<std::string> lines =
        overlayLines({12, 32}, "EffectBigCity (City)", FrameStats{59.94, 16.7});
    EXPECT_EQ(lines,
              (std::vector<std::string>{"12:32", "EffectBigCity (City)", "59.9 fps  16.7 ms"}));
    EXPECT_EQ(framePicturePath("/home/a/Pictures", "/tmp/w", {3, 7}, "20261219-170102-5"),
              "/home/a/Pictures/lumenvale-3-7-20261219-170102-5.png");
    EXPECT_EQ(framePicturePath("", "/tmp/w", {3, 7}, "x"), "/tmp/w/lumenvale-3-7-x.png");
}

TEST(ShowLoop, ThePicturesFolderFromUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/v/Pictures"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/v/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/shots\"\r\n", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/v/B"},
        {"  XDG_PICTURES_DIR=\"$HOME/Indented\"", "/home/v/Indented"},
        {"XDG_PICTURES_DIR=relative/path\n", ""},  // not quoted
        {"XDG_PICTURES_DIR=\"relative\"\n", ""},   // neither absolute nor $HOME/...
        {"# XDG_PICTURES_DIR=\"$HOME/Commented\"\n", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lv::os::picturesDirectoryFrom(c.text, "/home/v"), c.expected) << c.text;
    }
}

TEST(OverlayFont, EveryCharacterTheOverlayWritesHasAGlyph) {
    // Digits and signs of the numbers, and the letters of the scenes' names in either case.
    const std::string used =
        "0123456789:.()-,/+ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::set<std::vector<uint8_t>> shapes;
    for (char c : used) {
        const uint8_t* glyph = overlayGlyph(c);
        ASSERT_NE(glyph, nullptr) << c;
        int lit = 0;
        for (int row = 0; row < kGlyphHeight; ++row) {
            EXPECT_EQ(glyph[row] & ~7, 0) << c;  // three pixels a row
            lit += glyph[row] != 0 ? 1 : 0;
        }
        EXPECT_GT(lit, 0) << c;
        if (c >= 'a' && c <= 'z') {
            EXPECT_EQ(glyph, overlayGlyph(static_cast<char>(c - 'a' + 'A'))) << c;
        } else {
            shapes.insert(std::vector<uint8_t>(glyph, glyph + kGlyphHeight));
        }
    }
    // No two characters look alike.
    EXPECT_EQ(shapes.size(), used.size() - 26);
    EXPECT_EQ(overlayGlyph(' '), nullptr);
}

TEST(OverlayFont, TextSitsOnItsBoxAtTheScale) {
    const int scale = 2;
    const std::vector<lv::gpu::OverlayRect> rects = overlayRects({"8", "10:4"}, 8, 8, scale);
    ASSERT_FALSE(rects.empty());
    const lv::gpu::PixelRect box = rects.front().rect;
    EXPECT_EQ(box.x, 8);
    EXPECT_EQ(box.y, 8);
    long area = 0;
    for (size_t i = 1; i < rects.size(); ++i) {
        const lv::gpu::PixelRect& r = rects[i].rect;
        EXPECT_NE(rects[i].argb, rects.front().argb);
        EXPECT_GE(r.x, box.x);
        EXPECT_GE(r.y, box.y);
        EXPECT_LE(r.x + r.width, box.x + box.width);
        EXPECT_LE(r.y + r.height, box.y + box.height);
        EXPECT_EQ(r.height, scale);
        area += static_cast<long>(r.width) * r.height;
    }
    // Lit font pixels, each scale x scale: "8" 13, "1" 8, "0" 12, ":" 2, "4" 9.
    EXPECT_EQ(area, (13 + 8 + 12 + 2 + 9) * scale * scale);
    EXPECT_TRUE(overlayRects({}, 0, 0, 2).empty());
}

}  // namespace
