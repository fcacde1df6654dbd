// lumenvale-capture's command line and its frame clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "capture_files.h"
#include "capture_options.h"
#include "video_writer.h"

namespace {

namespace fs = std::filesystem;

// Puts the program's name in front, as in a real argv, so tests list only the arguments. No null
// pointer follows the last one, so the parser has to go by the count.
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
    // A fresh struct for each command line, so that a value left by the previous one cannot pass
    // for a parsed one.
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
    // Some entries sit right at a limit: --from 500 --to 500 is a span without frames, and
    // segments count from 1, so both 0/2 and 3/2 are outside. The last entry shows that --join
    // does not go with an option in front of it.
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
        {"--fps", "30", "--out", "a.mp4", "--jobs", "0"},
        {"--fps", "30", "--out", "a.mp4", "--jobs", "2", "--segment", "1/2"},
        {"--fps", "30", "--out", "a.mp4", "--segment", "0/2"},
        {"--fps", "30", "--out", "a.mp4", "--segment", "3/2"},
        {"--fps", "30", "--out", "a.mp4", "--segment", "2"},
        {"--fps", "30", "--out", "a.mp4", "--segment", "1/x"},
        {"--at", "5", "--out-dir", "d", "--jobs", "2"},  // parallel runs are for videos
        {"--sheet", "b.png", "--no-sound"},
        {"--join", "out.mp4"},                    // no segment
        {"--join", "out.png", "a.mp4", "b.mp4"},  // not a video
        {"--fps", "30", "--join", "out.mp4", "a.mp4"},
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
    // With --bogus 3 the message must name the unknown option, not the 3 after it. An empty value,
    // as in --fps=, is reported as not being a number rather than as missing.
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
    // The loop above checks only that this line is accepted, so it is parsed again here for its
    // values.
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

TEST(CaptureOptions, JobsSegmentsAndJoin) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--fps", "30", "--out", "a.mp4"}, &o, &error)) << error;
    EXPECT_EQ(o.jobs, 0) << "what the machine has unless told";
    EXPECT_EQ(o.segmentCount, 0);
    EXPECT_FALSE(o.noSound);

    o = {};
    ASSERT_TRUE(parse({"--fps", "30", "--jobs=4", "--no-sound", "--out", "a.mp4"}, &o, &error))
        << error;
    EXPECT_EQ(o.jobs, 4);
    EXPECT_TRUE(o.noSound);

    o = {};
    // The part comes first, then the number of parts, counted from 1 as segmentOf() takes them.
    ASSERT_TRUE(parse({"--fps", "30", "--segment", "3/8", "--out", "p3.mp4"}, &o, &error)) << error;
    EXPECT_EQ(o.segmentIndex, 3);
    EXPECT_EQ(o.segmentCount, 8);
    EXPECT_EQ(o.mode(), CaptureMode::Video);

    o = {};
    ASSERT_TRUE(parse({"--join", "all.mp4", "p1.mp4", "p2.mp4", "--odd-name.mp4"}, &o, &error))
        << error;
    EXPECT_EQ(o.mode(), CaptureMode::Join);
    EXPECT_EQ(o.outFile, "all.mp4");
    EXPECT_EQ(o.joinInputs, (std::vector<std::string>{"p1.mp4", "p2.mp4", "--odd-name.mp4"}))
        << "after --join every word is a file";

    o = {};
    ASSERT_TRUE(parse({"--version"}, &o, &error)) << error;
    EXPECT_TRUE(o.version);
}

// Each segment must start where the one before ended, the last must end with the span, and sizes
// may differ by one frame at most: 8060 frames over 3 segments are 2686 or 2687 each, and 61 over
// 2 are 30 and 31.
TEST(CaptureClock, SegmentsSplitASpanIntoConsecutiveNearlyEqualParts) {
    struct Case {
        FrameSpan whole;
        int count;
    };
    // Three frames over 5 segments leave some segments empty, so the smallest is 0 and the largest
    // 1, still within the allowed difference.
    const Case cases[] = {
        {{0, 8060}, 4}, {{3600, 61}, 2}, {{10, 7}, 7}, {{10, 3}, 5}, {{0, 8060}, 3}, {{5, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.whole.first) + " + " + std::to_string(c.whole.count) +
                     " over " + std::to_string(c.count));
        uint64_t next = c.whole.first, smallest = ~0ull, largest = 0;
        for (int k = 1; k <= c.count; ++k) {
            const FrameSpan s = segmentOf(c.whole, k, c.count);
            EXPECT_EQ(s.first, next) << "segment " << k << " does not follow the one before";
            next = s.first + s.count;
            smallest = std::min(smallest, s.count);
            largest = std::max(largest, s.count);
        }
        EXPECT_EQ(next, c.whole.first + c.whole.count) << "the segments miss frames at the end";
        EXPECT_LE(largest - smallest, 1u);
    }
    EXPECT_EQ(segmentOf({100, 10}, 2, 2).first, 105u);
}

TEST(CaptureFiles, FailedWritesLeaveNoFileAndSayWhy) {
    // A write that fails part of the way in, as on a full disk: files may grow to 1000 bytes.
    const fs::path dir = fs::temp_directory_path() / ("lv-full-" + std::to_string(getpid()));
    fs::create_directories(dir);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead, and that is the error under test.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again below.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::vector<uint8_t> big(5000, 7);
    std::string fileError, wavError, missingError;
    const std::string png = (dir / "frame.png").string();
    const bool fileWritten = writeWholeFile(png, big.data(), big.size(), &fileError);
    const std::string wavPath = (dir / "sound.wav").string();
    WavStream wav;
    const int16_t samples[2 * 400] = {};
    bool wavWritten = wav.open(wavPath, 2, 44100, &wavError);
    // One append is 400 * 2 * 2 = 1600 bytes, already over the limit, but a stream that holds data
    // back may report it only later or at close. After a failure the remaining steps are skipped,
    // so wavError keeps the first reason.
    for (int i = 0; i < 4 && wavWritten; ++i) wavWritten = wav.append(samples, 400, &wavError);
    wavWritten = wavWritten && wav.close(&wavError);
    // Lifted before the expectations, so that files the test program writes itself, such as a
    // report, are not held to 1000 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(fileWritten);
    EXPECT_EQ(fileError, png + ": File too large");
    EXPECT_FALSE(fs::exists(png)) << "a partial file is left";
    EXPECT_FALSE(wavWritten) << "the WAV past the limit counts as written";
    EXPECT_EQ(wavError, wavPath + ": File too large");

    EXPECT_FALSE(writeWholeFile((dir / "no" / "x.png").string(), "abc", 3, &missingError));
    EXPECT_NE(missingError.find("x.png: No such file"), std::string::npos) << missingError;
    fs::remove_all(dir);
}

// open() is not told the length, so the sizes in the header are known only once the samples are
// in. Comparing the whole file covers them too: 44 + 500 * 2 * 2 = 2044 bytes.
TEST(CaptureFiles, AStreamedWavIsTheWavOfAllItsSamples) {
    int16_t samples[2 * 500];
    // Spreads the values over most of the 16-bit range. From i = 937 the sum passes 32767 and
    // wraps in the cast: 32779 becomes -32757.
    for (int i = 0; i < 1000; ++i) samples[i] = static_cast<int16_t>(i * 67 - 30000);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lv-wav-" + std::to_string(getpid()) + ".wav"))
            .string();
    WavStream wav;
    std::string error;
    ASSERT_TRUE(wav.open(path, 2, 48000, &error)) << error;
    // Here at counts samples per channel, hence the factor 2 for the interleaved pair; four
    // appends of 125 make up the 500.
    for (size_t at = 0; at < 500; at += 125) ASSERT_TRUE(wav.append(samples + 2 * at, 125, &error));
    ASSERT_TRUE(wav.close(&error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    EXPECT_TRUE(written == encodeWav(samples, 500, 2, 48000));
}

TEST(CaptureFiles, TemporaryFolderFallsBackToTmpWithAReason) {
    const fs::path base = fs::temp_directory_path() / ("lv-tmpdir-" + std::to_string(getpid()));
    fs::create_directories(base / "usable");
    std::ofstream(base / "a-file") << "x";
    const char* saved = std::getenv("TMPDIR");
    // Copied because the setenv() calls below may overwrite the text that getenv() points to.
    const std::string savedValue = saved ? saved : "";
    struct Case {
        std::string tmpdir;
        std::string folder;
        const char* notice;  // "" = none
    };
    // The missing folder is never created, and a-file exists but is no folder; both lead to /tmp
    // with a notice. An empty TMPDIR also leads to /tmp, but without one.
    const Case cases[] = {
        {(base / "usable").string(), (base / "usable").string(), ""},
        {(base / "missing").string(), "/tmp", "No such file or directory"},
        {(base / "a-file").string(), "/tmp", "not a folder"},
        {"", "/tmp", ""},
    };
    for (const Case& c : cases) {
        setenv("TMPDIR", c.tmpdir.c_str(), 1);
        std::string notice;
        EXPECT_EQ(temporaryFolder(&notice), c.folder) << c.tmpdir;
        if (*c.notice == '\0') {
            EXPECT_TRUE(notice.empty()) << notice;
        } else {
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_NE(notice.find(c.tmpdir), std::string::npos) << notice;
            EXPECT_NE(notice.find("using /tmp"), std::string::npos) << notice;
        }
    }
    // An unset variable is told apart from an empty one, so later tests find the environment as it
    // was.
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(base);
}

TEST(CaptureFiles, FfmpegReasonIsTheLineThatSaysWhy) {
    struct Case {
        const char* messages;
        const char* reason;
    };
    // The first case yields the bare reason although a function name, a repeat line and a file
    // name surround it. The second drops the bracketed prefix and prefers the specific line to the
    // general one after it. The third keeps its file name and loses only the line end.
    const Case cases[] = {
        {"av_interleaved_write_frame(): No space left on device\n    Last message repeated 2 "
         "times\nError writing trailer of file:/x.mp4: No space left on device\n",
         "No space left on device"},
        {"[mp4 @ 0x55d0c0] Could not find tag for codec foo\nConversion failed!\n",
         "Could not find tag for codec foo"},
        {"file:/a/b.mkv: Permission denied\r\n", "file:/a/b.mkv: Permission denied"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ffmpegReason(c.messages), c.reason) << c.messages;
}

// Takes each word of the usage text that starts with two hyphens and looks it up in the page, so a
// new option fails here until the man page names it.
TEST(CaptureOptions, TheManPageNamesEveryOptionOfTheUsage) {
    std::ifstream in(std::string(LV_SOURCE_DIR) + "/docs/man/lumenvale-capture.1");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    const std::string usage = captureUsage();
    int options = 0;
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < usage.size() &&
               (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-'))
            ++end;
        std::string troff;  // roff writes a hyphen in an option's name as \-
        for (char c : usage.substr(at, end - at))
            troff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(troff), std::string::npos) << usage.substr(at, end - at);
        ++options;
    }
    // An option counts each time the usage names it. The lower bound catches a text in which the
    // loop finds few or none, where the expectations above would pass without checking anything.
    EXPECT_GE(options, 14);
}

// The extension decides, whatever its case, so b.MKV is accepted. It belongs to the file name
// alone, so dir.mp4/file has none, and it has to match in full, which rules out .mp4x.
TEST(CaptureOptions, VideoContainersFfmpegIsAskedFor) {
    for (const char* good : {"show.mp4", "a/b.MKV", "x.mov", "clip.m4v"})
        EXPECT_TRUE(videoContainerKnown(good)) << good;
    for (const char* bad : {"show", "show.foo", "x.png", "dir.mp4/file", "a.", ".mp4x"})
        EXPECT_FALSE(videoContainerKnown(bad)) << bad;
}

// Times are worked out from the frame number and cut to whole milliseconds: 1000 / 30 = 33.3 gives
// 33. Adding up 33 ms a frame instead would put frame 8010 at 264330 ms, nearly 2.7 s early.
TEST(CaptureClock, FrameTimesAreExact) {
    EXPECT_EQ(frameTime(0, 30), 0u);
    EXPECT_EQ(frameTime(1, 30), 33u);
    EXPECT_EQ(frameTime(2, 30), 66u);
    EXPECT_EQ(frameTime(3, 30), 100u);
    // No drift over the whole show: frame 8010 at 30 fps is exactly 267 s.
    EXPECT_EQ(frameTime(8010, 30), 267000u);
    EXPECT_EQ(frameTime(3, 60), 50u);
}

// A span takes in its start and leaves out its end: up to 33 ms there is one frame, up to 34 ms
// there are two. From 10 to 2010 ms the frames are 1 (33 ms) to 60 (2000 ms), so again 60.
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
        // Frame 0 has none before it, and first - 1 would wrap round in the unsigned type.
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
    // Puts a little-endian number together, low byte first, as RIFF stores it. The bytes are
    // promoted to int, so this suits values below 2^31, as the ones read here are.
    auto u32 = [&](size_t at) {
        return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24;
    };
    // The RIFF size leaves out the first 8 bytes, which are the tag and the size itself: 44 - 8 +
    // 12 = 48.
    EXPECT_EQ(u32(4), 36u + sizeof samples);
    EXPECT_EQ(wav[22], 2);       // channels
    EXPECT_EQ(u32(24), 44100u);  // rate
    EXPECT_EQ(u32(40), sizeof samples);
    EXPECT_EQ(wav[44 + 6], 0xFF);  // 32767 little-endian
    EXPECT_EQ(wav[44 + 7], 0x7F);
}

}  // namespace
