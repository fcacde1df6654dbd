// lumenvale-capture end to end: the real show code on a headless device, from the real pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/pattern_sync.h"
#include "build_pack_test.h"
#include "capture_options.h"
#include "contact_sheet.h"
#include "platform/image/image.h"
#include "resources/resource_pack.h"
#include "show/show.h"
#include "video_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LV_BINARY_DIR;

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Runs the capture tool in the build folder (where the pack lives); returns its exit code.
int runCapture(const std::string& arguments) {
    const std::string command = "cd '" + kBinaryDir + "' && ./lumenvale-capture " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PictureStats {
    double mean = 0.0;  // 0..255 over RGB
    double stddev = 0.0;
    int maxValue = 0;
    double brightShare = 0.0;  // share of pixels with a channel above 128
};

lv::image::RgbaImage decodePng(const fs::path& path) {
    const std::vector<uint8_t> png = readFile(path);
    lv::image::RgbaImage image;
    std::string error;
    EXPECT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &image, &error))
        << path << ": " << error;
    return image;
}

bool opaque(const lv::image::RgbaImage& image) {
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return false;
    return !image.pixels.empty();
}

// Brightness figures of the rectangle [x0, x0 + w) x [y0, y0 + h) of an RGBA picture.
struct RegionStats {
    double mean = 0.0;  // 0..255 over RGB
    double stddev = 0.0;
    int maxValue = 0;
};
RegionStats regionStats(const lv::image::RgbaImage& image, int x0, int y0, int w, int h) {
    RegionStats s;
    double sum = 0.0, sum2 = 0.0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + c];
                sum += v;
                sum2 += double(v) * v;
                s.maxValue = std::max(s.maxValue, v);
            }
    const double n = 3.0 * w * h;
    s.mean = sum / n;
    s.stddev = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    return s;
}

PictureStats stats(const lv::image::RgbImage& image) {
    PictureStats s;
    const size_t n = image.pixels.size();
    double sum = 0.0, sum2 = 0.0;
    size_t bright = 0;
    for (size_t i = 0; i < n; i += 3) {
        int top = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = image.pixels[i + c];
            sum += v;
            sum2 += double(v) * v;
            top = std::max(top, v);
        }
        s.maxValue = std::max(s.maxValue, top);
        if (top > 128)
            ++bright;
    }
    s.mean = sum / n;
    s.stddev = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    s.brightShare = double(bright) / (n / 3);
    return s;
}

class Capture : public BuildPackTest {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumenvale-capture-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    lv::image::RgbImage still(uint32_t t) {
        EXPECT_EQ(runCapture("--size 320x180 --at " + std::to_string(t) + " --out-dir '" +
                             dir.string() + "'"),
                  0);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%07u.png", t);
        const std::vector<uint8_t> png = readFile(dir / name);
        lv::image::RgbImage image;
        std::string error;
        EXPECT_TRUE(lv::image::decodeRgb(png.data(), png.size(), &image, &error)) << error;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 180);
        return image;
    }

    fs::path dir;
};

TEST_F(Capture, TunnelOrdersShowTheTunnel) {
    const uint32_t t = sync->songPositionToMs(33, 40);
    const PictureStats s = stats(still(t));
    EXPECT_GT(s.mean, 8.0) << "the tunnel frame is black";
    EXPECT_GT(s.stddev, 10.0) << "the tunnel frame is uniform";
}

TEST_F(Capture, LogoAtOrderFourteenOverTheCity) {
    // The city plays under the logo of orders 13 to 16. The logo is laid over the finished
    // picture, so where it is opaque two frames of different camera angles agree exactly, and
    // nowhere else: the same pixels, bright, in the middle band of the picture (above it the
    // sky picture with its moon stays put whatever the camera does).
    const PictureStats plain = stats(still(sync->songPositionToMs(12, 8)));
    EXPECT_GT(plain.mean, 8.0) << "the city draws order 12";
    EXPECT_GT(plain.stddev, 10.0) << "the city frame is uniform";

    const lv::image::RgbImage a = still(sync->songPositionToMs(13, 100));
    const lv::image::RgbImage b = still(sync->songPositionToMs(15, 60));
    const lv::image::RgbImage c = still(sync->songPositionToMs(10, 100));
    const lv::image::RgbImage d = still(sync->songPositionToMs(12, 60));
    struct Same {
        int count = 0;
        int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    };
    auto sameBright = [](const lv::image::RgbImage& x, const lv::image::RgbImage& y) {
        Same s;
        for (int py = x.height * 2 / 5; py < x.height * 3 / 4; ++py)
            for (int px = 0; px < x.width; ++px) {
                const size_t i = (static_cast<size_t>(py) * x.width + px) * 3;
                bool same = true;
                int top = 0;
                for (int k = 0; k < 3; ++k) {
                    same &= std::abs(x.pixels[i + k] - y.pixels[i + k]) <= 1;
                    top = std::max<int>(top, x.pixels[i + k]);
                }
                if (!same || top <= 128)
                    continue;
                ++s.count;
                s.minX = std::min(s.minX, px);
                s.maxX = std::max(s.maxX, px);
                s.minY = std::min(s.minY, py);
                s.maxY = std::max(s.maxY, py);
            }
        return s;
    };
    const Same logo = sameBright(a, b);
    const Same none = sameBright(c, d);
    EXPECT_GT(logo.count, 300) << "the logo lies on top of the moving city";
    EXPECT_LT(none.count, logo.count / 10) << "without the logo the city frames differ";
    // "quorvell" and its line under it, centred.
    EXPECT_NEAR((logo.minX + logo.maxX) / 2.0, 160.0, 16.0);
    EXPECT_NEAR((logo.minY + logo.maxY) / 2.0, 100.0, 15.0);
    EXPECT_GT(logo.maxX - logo.minX, 120) << "the whole word";
}

TEST_F(Capture, SameTimeSamePicture) {
    const uint32_t t = sync->songPositionToMs(31, 100);
    const std::string args = "--size 320x180 --at " + std::to_string(t) + " --out-dir '";
    ASSERT_EQ(runCapture(args + (dir / "a").string() + "'"), 0);
    ASSERT_EQ(runCapture(args + (dir / "b").string() + "'"), 0);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%07u.png", t);
    const std::vector<uint8_t> a = readFile(dir / "a" / name), b = readFile(dir / "b" / name);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// Runs the tool for `times` at 64 x 36 into `out`; the pre-roll frames it reports, or -1.
long long stillsPrerollFrames(const std::vector<uint32_t>& times, const fs::path& out) {
    std::string list;
    for (uint32_t t : times) list += (list.empty() ? "" : ",") + std::to_string(t);
    const fs::path err = out.string() + ".err";
    if (runCapture("--size 64x36 --at " + list + " --out-dir '" + out.string() + "' 2> '" +
                   err.string() + "'") != 0)
        return -1;
    const std::vector<uint8_t> said = readFile(err);
    const std::string text(said.begin(), said.end());
    const size_t at = text.rfind(" pre-roll frames");
    if (at == std::string::npos)
        return -1;
    const size_t from = text.rfind('(', at);
    return from == std::string::npos ? -1 : std::atoll(text.c_str() + from + 1);
}

std::string stillName(uint32_t t) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%07u.png", t);
    return name;
}

TEST_F(Capture, OffGridStillsTogetherEqualStillsOneAtATime) {
    // Off-grid stills on the first row from (order, 8) on, up to `lastOrder`, where `code`
    // plays: {one on a row that a grid frame plays too, late on it after that frame; one on a row
    // no grid frame falls on (a row is shorter than a frame)}. The first changes the beat memory
    // that the scene keeps after the grid frame; the second is the only frame to play its row,
    // so it changes what the next grid frame's catch-up sees. The stills after them must see
    // neither. Empty when the rows are not found.
    const auto beatStills = [&](int32_t order, int32_t lastOrder, int code) {
        const auto rowAt = [&](uint32_t t) {
            PatternSync fresh(sync->data.data(), sync->data.size());
            fresh.update(t);
            return std::pair(fresh.currentOrder(), fresh.currentRow());
        };
        PatternSync s(sync->data.data(), sync->data.size());
        int64_t afterGridFrame = -1, alone = -1;
        for (int32_t o = order; o <= lastOrder; ++o)
            for (int32_t row = o == order ? 8 : 0; row < s.rowCount(s.patternAtOrder(o)); ++row) {
                const uint32_t t = static_cast<uint32_t>(s.songPositionToMs(o, row));
                s.update(t);
                if (!s.triggers(code))
                    continue;
                int64_t gridFrameOnRow = -1;
                for (uint64_t n = framesBetween(0, t - 40, 30).count; frameTime(n, 30) < t + 40;
                     ++n)
                    if (gridFrameOnRow < 0 && rowAt(frameTime(n, 30)) == std::pair(o, row))
                        gridFrameOnRow = frameTime(n, 30);
                if (gridFrameOnRow < 0 && alone < 0)
                    alone = t;
                // As late on the row as it goes: the memories the two frames leave then differ
                // the most.
                for (int64_t d = 2; gridFrameOnRow >= 0 && afterGridFrame < 0 && d < 30; ++d)
                    if (rowAt(static_cast<uint32_t>(gridFrameOnRow + d + 1)) != std::pair(o, row))
                        afterGridFrame = gridFrameOnRow + d;
                if (alone >= 0 && afterGridFrame >= 0)
                    return std::vector<int64_t>{afterGridFrame, alone};
            }
        return std::vector<int64_t>{};
    };
    // Off the 30 fps grid: a frame time is never t.
    const auto offGrid = [](uint32_t t) {
        while (frameTime(framesBetween(0, t, 30).count, 30) == t) ++t;
        return t;
    };
    const std::vector<int64_t> cityBeats = beatStills(0, 4, kKickCode);
    const std::vector<int64_t> tunnelBeats = beatStills(30, 31, kClapCode);
    ASSERT_EQ(cityBeats.size(), 2u);
    ASSERT_EQ(tunnelBeats.size(), 2u);
    // Five in the city's first window and five in the tunnel's, each group about its beats.
    const auto stillsAbout = [&](const std::vector<int64_t>& beats) {
        std::vector<uint32_t> times;
        for (int64_t t : {beats[0] - 25, beats[0], beats[0] + 20, beats[1], beats[1] + 160})
            times.push_back(offGrid(static_cast<uint32_t>(t)));
        std::sort(times.begin(), times.end());
        return times;
    };
    const std::vector<uint32_t> city = stillsAbout(cityBeats), tunnel = stillsAbout(tunnelBeats);
    std::vector<uint32_t> all = city;
    all.insert(all.end(), tunnel.begin(), tunnel.end());

    const long long together = stillsPrerollFrames(all, dir / "together");
    ASSERT_GT(together, 0);
    std::map<uint32_t, long long> aloneFrames;  // the pre-roll frames of each still alone
    for (uint32_t t : all) {
        SCOPED_TRACE("still at " + std::to_string(t) + " ms");
        const fs::path alone = dir / ("alone-" + std::to_string(t));
        aloneFrames[t] = stillsPrerollFrames({t}, alone);
        ASSERT_GT(aloneFrames[t], 0);
        const std::vector<uint8_t> a = readFile(alone / stillName(t));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(readFile(dir / "together" / stillName(t)), a);
    }
    // Each window replayed once: as many pre-roll frames as its last still needs alone.
    EXPECT_EQ(together, aloneFrames[city.back()] + aloneFrames[tunnel.back()]);
}

TEST_F(Capture, TwoSecondVideoSpan) {
    const uint32_t from = sync->songPositionToMs(30, 0);
    const fs::path out = dir / "clip.mp4";
    ASSERT_EQ(runCapture("--size 160x90 --fps 30 --from " + std::to_string(from) + " --to " +
                         std::to_string(from + 2000) + " --out '" + out.string() + "'"),
              0);
    if (commandOnPath("ffprobe")) {
        const std::string probe =
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=nb_read_frames -of csv=p=0 '" +
            out.string() + "' > '" + (dir / "frames.txt").string() +
            "' && ffprobe -v error "
            "-select_streams a:0 -show_entries stream=duration -of csv=p=0 '" +
            out.string() + "' > '" + (dir / "audio.txt").string() + "'";
        ASSERT_EQ(std::system(probe.c_str()), 0);
        std::ifstream frames(dir / "frames.txt"), audio(dir / "audio.txt");
        int frameCount = 0;
        double seconds = 0.0;
        frames >> frameCount;
        audio >> seconds;
        EXPECT_EQ(frameCount, 60);
        EXPECT_NEAR(seconds, 2.0, 0.05);
    } else {
        int pngs = 0;
        for (const auto& e : fs::directory_iterator(dir / "clip_frames"))
            pngs += e.path().extension() == ".png";
        EXPECT_EQ(pngs, 60);
        const std::vector<uint8_t> wav = readFile(dir / "clip.wav");
        ASSERT_GT(wav.size(), 44u);
        const uint32_t rate = wav[24] | wav[25] << 8 | wav[26] << 16 | wav[27] << 24;
        const uint32_t channels = wav[22];
        EXPECT_EQ((wav.size() - 44) / (2 * channels), rate * 2u) << "two seconds of sound";
    }
}

TEST_F(Capture, ASpanPastTheTracksEndEndsWithTheTrack) {
    // From near the track's end to far beyond it, at 4 fps: a few frames and their sound.
    const fs::path out = dir / "tail.mp4";
    ASSERT_EQ(runCapture("--size 64x36 --fps 4 --png-frames --from 266250 --to 999999999 --out '" +
                         out.string() + "' 2> '" + (dir / "err.txt").string() + "'"),
              0);
    int pngs = 0;
    for (const auto& e : fs::directory_iterator(dir / "tail_frames"))
        pngs += e.path().extension() == ".png";
    // The track ends at about 269 s (the song's 266.7 s and its fading tail).
    EXPECT_GE(pngs, 1);
    EXPECT_LE(pngs, 4 * 5);
    // About two seconds of sound (the rest of the track), not the span asked for.
    EXPECT_LT(readFile(dir / "tail.wav").size(), 3u * 44100u * 4u);
}

TEST_F(Capture, StillEqualsTheSameFrameOfAVideoAndIsOpaque) {
    // A frame 100 ms after a clap that a 30 fps run sees, with no clap on the frames between:
    // the tunnel's flash is still decaying, which a still without the run's history misses.
    constexpr int kFps = 30;
    const FrameSpan tunnel =
        framesBetween(sync->songPositionToMs(31, 0), sync->songPositionToMs(37, 0), kFps);
    auto clapAt = [&](uint64_t n) {
        sync->update(frameTime(n, kFps));
        return sync->triggers(kClapCode);
    };
    uint64_t clap = 0;
    for (uint64_t n = tunnel.first; n + 3 < tunnel.first + tunnel.count && clap == 0; ++n)
        if (clapAt(n) && !clapAt(n + 1) && !clapAt(n + 2) && !clapAt(n + 3))
            clap = n;
    ASSERT_NE(clap, 0u) << "no clap in the tunnel's orders";
    const uint32_t t = frameTime(clap + 3, kFps);

    // The video starts two frames before the clap and ends on t: frames clap - 2 .. clap + 3.
    ASSERT_EQ(runCapture("--size 160x90 --fps 30 --png-frames --from " +
                         std::to_string(frameTime(clap - 2, kFps)) + " --to " +
                         std::to_string(t + 1) + " --out '" + (dir / "clip.mp4").string() + "'"),
              0);
    ASSERT_EQ(
        runCapture("--size 160x90 --at " + std::to_string(t) + " --out-dir '" + dir.string() + "'"),
        0);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%07u.png", t);
    const lv::image::RgbaImage still = decodePng(dir / name);
    const lv::image::RgbaImage frame = decodePng(dir / "clip_frames" / "frame_000005.png");
    EXPECT_FALSE(fs::exists(dir / "clip_frames" / "frame_000006.png"));
    ASSERT_EQ(still.width, 160);
    ASSERT_EQ(still.height, 90);
    EXPECT_TRUE(still.pixels == frame.pixels)
        << "the still at " << t << " ms differs from the video's frame";
    EXPECT_TRUE(opaque(still));
    EXPECT_TRUE(opaque(frame));
}

TEST_F(Capture, LogoStillsAreOpaque) {
    // The logo is blended over the picture last, which leaves partial alpha behind in the back
    // buffer; a picture of the window has none.
    const uint32_t t = sync->songPositionToMs(14, 8);
    ASSERT_EQ(
        runCapture("--size 160x90 --at " + std::to_string(t) + " --out-dir '" + dir.string() + "'"),
        0);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%07u.png", t);
    EXPECT_TRUE(opaque(decodePng(dir / name)));
}

TEST_F(Capture, SheetHasOneCaptionedTilePerOrder) {
    // Small tiles on a 10 fps grid keep the run short.
    constexpr int kW = 80, kH = 45;
    const fs::path sheetPath = dir / "sheet.png";
    ASSERT_EQ(runCapture("--sheet '" + sheetPath.string() + "' --size 80x45 --fps 10"), 0);
    const lv::image::RgbaImage sheet = decodePng(sheetPath);
    const std::vector<SheetTile> tiles = sheetTiles(*sync, 10);
    ASSERT_EQ(tiles.size(), size_t(kOrderCount));
    const SheetLayout layout = sheetLayout(kW, kH, kOrderCount);
    EXPECT_EQ(layout.columns * layout.rows, 66) << "11 x 6 tiles, none empty";
    ASSERT_EQ(sheet.width, layout.width());
    ASSERT_EQ(sheet.height, layout.height());
    EXPECT_EQ(sheet.width, 2 + 11 * (kW + 2));

    std::vector<RegionStats> pictures;
    for (int i = 0; i < kOrderCount; ++i) {
        const SheetTile& tile = tiles[i];
        EXPECT_EQ(tile.order, i);
        const int x = layout.pictureX(i), y = layout.pictureY(i);
        pictures.push_back(regionStats(sheet, x, y, kW, kH));
        const RegionStats caption = regionStats(sheet, x, y + kH, kW, layout.captionHeight);
        EXPECT_GT(caption.maxValue, 60) << "order " << i << " has no caption";
        if (!tile.built && logoForOrder(i) < 0) {
            EXPECT_LE(pictures.back().maxValue, 2) << "order " << i << " has nothing to draw";
        }
        if (tile.built) {
            EXPECT_GT(pictures.back().stddev, 4.0)
                << "order " << i << " (" << tile.label << ") shows no scene";
        }
    }
    // The tunnel turns: its tiles are pictures of different moments.
    EXPECT_EQ(tiles[31].label, "BarfTunnel");
    double difference = 0.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 4; ++x) {
            auto at = [&](int tile) {
                return sheet.pixels[(static_cast<size_t>(layout.pictureY(tile) + y) * sheet.width +
                                     layout.pictureX(tile)) *
                                        4 +
                                    x];
            };
            difference += std::abs(at(31) - at(35));
        }
    EXPECT_GT(difference / (kW * kH * 4), 4.0) << "tiles 31 and 35 show the same picture";
}

TEST(CaptureCommandLine, BadOptionsAndMissingPack) {
    EXPECT_EQ(runCapture("--fps 30 > /dev/null 2>&1"), 2);
    EXPECT_EQ(runCapture("--bogus 1 > /dev/null 2>&1"), 2);
    const fs::path errFile =
        fs::temp_directory_path() / ("lv-capture-err-" + std::to_string(getpid()));
    EXPECT_EQ(runCapture("--bogus 2> '" + errFile.string() + "'"), 2);
    const std::vector<uint8_t> said = readFile(errFile);
    EXPECT_NE(std::string(said.begin(), said.end()).find("unknown option --bogus"),
              std::string::npos);
    if (commandOnPath("ffmpeg")) {
        // A name ffmpeg has no container for is refused before anything is rendered.
        EXPECT_EQ(runCapture("--fps 30 --out /tmp/lv-show.foo 2> '" + errFile.string() + "'"), 2);
        const std::vector<uint8_t> why = readFile(errFile);
        EXPECT_NE(std::string(why.begin(), why.end()).find(".mp4, .mkv"), std::string::npos);
    }
    fs::remove(errFile);
    // --help and --version answer on standard output, and nothing on standard error.
    for (const char* option : {"--help", "--version"}) {
        const fs::path outFile = errFile.string() + ".out";
        EXPECT_EQ(runCapture(std::string(option) + " > '" + outFile.string() + "' 2> '" +
                             errFile.string() + "'"),
                  0);
        const std::vector<uint8_t> out = readFile(outFile), err = readFile(errFile);
        const std::string text(out.begin(), out.end());
        EXPECT_TRUE(err.empty()) << option << ": " << std::string(err.begin(), err.end());
        EXPECT_NE(text.find(std::string(option) == "--help" ? "usage: lumenvale-capture"
                                                            : "lumenvale-capture 1."),
                  std::string::npos)
            << option << ": " << text;
        fs::remove(outFile);
    }
    fs::remove(errFile);
    // Past the track's end the show is over and black: refused in one line, nothing written.
    const fs::path late =
        fs::temp_directory_path() / ("lumenvale-late-" + std::to_string(getpid()));
    EXPECT_EQ(runCapture("--size 64x36 --at 1000,999999 --out-dir '" + late.string() + "' 2> '" +
                         errFile.string() + "'"),
              2);
    const std::vector<uint8_t> lateSaid = readFile(errFile);
    const std::string lateText(lateSaid.begin(), lateSaid.end());
    EXPECT_NE(lateText.find("--at 999999 is past the show's end"), std::string::npos) << lateText;
    EXPECT_EQ(std::count(lateText.begin(), lateText.end(), '\n'), 1) << lateText;
    EXPECT_FALSE(fs::exists(late));
    fs::remove(errFile);
    // A working directory without a pack: the one beside the program is read, as the show does.
    const fs::path empty =
        fs::temp_directory_path() / ("lumenvale-nopack-" + std::to_string(getpid()));
    fs::create_directories(empty);
    const std::string command = "cd '" + empty.string() + "' && '" + kBinaryDir +
                                "/lumenvale-capture' --size 160x90 --at 0 --out-dir x 2> err.txt";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> err = readFile(empty / "err.txt");
    int pictures = 0;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(empty / "x", ec))
        pictures += file.path().extension() == ".png" ? 1 : 0;
    fs::remove_all(empty);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << std::string(err.begin(), err.end());
    EXPECT_EQ(pictures, 1);
}

}  // namespace
