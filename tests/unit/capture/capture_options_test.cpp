// lumenvale-capture's command line and its frame clock.
#include <gtest/gtest.h>

#include <vector>

#include "capture_options.h"
#include "video_writer.h"

namespace {

bool parse(std::vector<const char*> args, CaptureOptions* options, std::string* error) {
    args.insert(args.begin(), "lumenvale-capture");
    return parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CaptureOptions, Stills) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(
        parse({"--size", "320x180", "--at", "0,14000,120500", "--out-dir", "shots"}, &o, &error))
        << error;
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 180);
    EXPECT_EQ(o.stillTimes, (std::vector<uint32_t>{0, 14000, 120500}));
    EXPECT_EQ(o.outDir, "shots");
    EXPECT_FALSE(o.video());
}

TEST(CaptureOptions, VideoDefaults) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--fps", "30", "--out", "show.mp4"}, &o, &error)) << error;
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.fromMs, 0u);
    EXPECT_EQ(o.toMs, -1) << "the whole track unless --to says otherwise";
}

TEST(CaptureOptions, GridAndSheet) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--at", "5", "--out-dir", "d"}, &o, &error)) << error;
    EXPECT_EQ(o.gridFps(), 30) << "stills pre-roll on a 30 fps grid unless told otherwise";
    o = {};
    ASSERT_TRUE(parse({"--fps", "60", "--at", "5", "--out-dir", "d"}, &o, &error)) << error;
    EXPECT_EQ(o.mode(), CaptureMode::Stills);
    EXPECT_EQ(o.gridFps(), 60);

    o = {};
    ASSERT_TRUE(parse({"--sheet", "board.png"}, &o, &error)) << error;
    EXPECT_EQ(o.mode(), CaptureMode::Sheet);
    EXPECT_EQ(o.sheetFile, "board.png");
    EXPECT_EQ(o.width, 256) << "a tile, not a 1280-wide picture";
    EXPECT_EQ(o.height, 144);
    o = {};
    ASSERT_TRUE(parse({"--size", "160x90", "--fps", "10", "--sheet", "b.png"}, &o, &error))
        << error;
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.gridFps(), 10);

    o = {};
    ASSERT_TRUE(parse({"--fps", "30", "--png-frames", "--out", "a.mp4"}, &o, &error)) << error;
    EXPECT_TRUE(o.video());
    EXPECT_TRUE(o.pngFrames);
}

TEST(CaptureOptions, RejectsBadCommandLines) {
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"--at", "100"},  // no --out-dir
        {"--at", "1,x", "--out-dir", "d"},
        {"--at", "", "--out-dir", "d"},
        {"--fps", "30"},  // no --out
        {"--fps", "0", "--out", "a.mp4"},
        {"--fps", "30", "--out", "a.mp4", "--at", "5"},  // both modes
        {"--fps", "30", "--out", "a.mp4", "--from", "500", "--to", "500"},
        {"--size", "1280", "--fps", "30", "--out", "a.mp4"},
        {"--size", "8x8", "--fps", "30", "--out", "a.mp4"},
        {"--fps", "30", "--out", "a.mp4", "--colour", "red"},
        {"--fps"},
        {"--png-frames"},  // nothing to do
        {"--at", "5", "--out-dir", "d", "--png-frames"},
        {"--sheet", "b.png", "--at", "5"},
        {"--sheet", "b.png", "--out", "a.mp4"},
        {"--sheet", "b.png", "--size", "1920x1080"},  // tiles up to 1280x720
        {"--sheet", ""},
    };
    for (const auto& args : bad) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, &o, &error))
            << "accepted " << (args.empty() ? "nothing" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(CaptureOptions, ReasonsNameTheOptionAndEqualsSignsCarryValues) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // "" = accepted
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus", "3", "--fps", "30", "--out", "a.mp4"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"stray"}, "unexpected argument stray"},
        {{"--fps", "30", "--out"}, "--out needs a value"},
        {{"--png-frames=1", "--fps", "3", "--out", "a"}, "--png-frames takes no value"},
        {{"--fps=30", "--out=a.mkv", "--from=100", "--to=900", "--size=320x180"}, ""},
        {{"--at=5,6", "--out-dir=d"}, ""},
        {{"--fps=", "--out", "a.mp4"}, "--fps wants a whole number"},
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        std::string error;
        const bool ok = parse(c.args, &o, &error);
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(
        parse({"--fps=30", "--out=a.mkv", "--from=100", "--to=900", "--size=320x180"}, &o, &error));
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.outFile, "a.mkv");
    EXPECT_EQ(o.fromMs, 100u);
    EXPECT_EQ(o.toMs, 900);
    EXPECT_EQ(o.width, 320);
}

TEST(CaptureOptions, VideoContainersFfmpegIsAskedFor) {
    for (const char* good : {"show.mp4", "a/b.MKV", "x.mov", "clip.m4v"})
        EXPECT_TRUE(videoContainerKnown(good)) << good;
    for (const char* bad : {"show", "show.foo", "x.png", "dir.mp4/file", "a.", ".mp4x"})
        EXPECT_FALSE(videoContainerKnown(bad)) << bad;
}

TEST(CaptureClock, FrameTimesAreExact) {
    EXPECT_EQ(frameTime(0, 30), 0u);
    EXPECT_EQ(frameTime(1, 30), 33u);
    EXPECT_EQ(frameTime(2, 30), 66u);
    EXPECT_EQ(frameTime(3, 30), 100u);
    // No drift over the whole show: frame 8010 at 30 fps is exactly 267 s.
    EXPECT_EQ(frameTime(8010, 30), 267000u);
    EXPECT_EQ(frameTime(3, 60), 50u);
}

TEST(CaptureClock, SpansCountTheFramesInsideThem) {
    struct Case {
        uint32_t from, to;
        int fps;
        uint64_t first, count;
    };
    const Case cases[] = {
        {0, 2000, 30, 0, 60},  {120000, 122000, 30, 3600, 60},
        {10, 2010, 30, 1, 60},  // frame 0 (0 ms) is before the span
        {0, 34, 30, 0, 2},      // 0 and 33 ms
        {0, 33, 30, 0, 1},     {0, 267000, 30, 0, 8010},
    };
    for (const Case& c : cases) {
        const FrameSpan s = framesBetween(c.from, c.to, c.fps);
        EXPECT_EQ(s.first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(s.count, c.count) << c.from << ".." << c.to;
        EXPECT_GE(frameTime(s.first, c.fps), c.from);
        if (s.first > 0) {
            EXPECT_LT(frameTime(s.first - 1, c.fps), c.from);
        }
        EXPECT_LT(frameTime(s.first + s.count - 1, c.fps), c.to);
        EXPECT_GE(frameTime(s.first + s.count, c.fps), c.to);
    }
}

TEST(CaptureWav, HeaderDescribesTheSamples) {
    const int16_t samples[] = {0, 1, -1, 32767, -32768, 7};
    const std::vector<uint8_t> wav = encodeWav(samples, 3, 2, 44100);
    ASSERT_EQ(wav.size(), 44u + sizeof samples);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    auto u32 = [&](size_t at) {
        return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24;
    };
    EXPECT_EQ(u32(4), 36u + sizeof samples);
    EXPECT_EQ(wav[22], 2);       // channels
    EXPECT_EQ(u32(24), 44100u);  // rate
    EXPECT_EQ(u32(40), sizeof samples);
    EXPECT_EQ(wav[44 + 6], 0xFF);  // 32767 little-endian
    EXPECT_EQ(wav[44 + 7], 0x7F);
}

}  // namespace
