// lumenvale-capture end to end: the real show code on a headless device, from the real pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "platform/image/image.h"
#include "resources/resource_pack.h"
#include "video_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LV_BINARY_DIR;

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the capture tool in the build folder (where the pack lives); returns its exit code.
int runCapture(const std::string& arguments) {
    const std::string command = "cd '" + kBinaryDir + "' && ./lumenvale-capture " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PictureStats {
    double mean = 0.0;    // 0..255 over RGB
    double stddev = 0.0;
    int maxValue = 0;
    double brightShare = 0.0;  // share of pixels with a channel above 128
};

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
        if (top > 128) ++bright;
    }
    s.mean = sum / n;
    s.stddev = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    s.brightShare = double(bright) / (n / 3);
    return s;
}

class Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pack = new ResourcePack(kBinaryDir + "/lumenvale.salad");
        PackEntry& entry = pack->find("patterndata.bin");
        sync = new PatternSync(entry.data, entry.size);
    }
    static void TearDownTestSuite() {
        delete sync;
        delete pack;
    }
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

    static ResourcePack* pack;
    static PatternSync* sync;
    fs::path dir;
};
ResourcePack* Capture::pack = nullptr;
PatternSync* Capture::sync = nullptr;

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

TEST_F(Capture, TwoSecondVideoSpan) {
    const uint32_t from = sync->songPositionToMs(30, 0);
    const fs::path out = dir / "clip.mp4";
    ASSERT_EQ(runCapture("--size 160x90 --fps 30 --from " + std::to_string(from) + " --to " +
                         std::to_string(from + 2000) + " --out '" + out.string() + "'"),
              0);
    if (commandOnPath("ffprobe")) {
        const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + out.string() + "' > '" +
                                  (dir / "frames.txt").string() + "' && ffprobe -v error "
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

TEST(CaptureCommandLine, BadOptionsAndMissingPack) {
    EXPECT_EQ(runCapture("--fps 30 > /dev/null 2>&1"), 2);
    EXPECT_EQ(runCapture("--bogus 1 > /dev/null 2>&1"), 2);
    EXPECT_EQ(runCapture("--help > /dev/null"), 0);
    // A folder without a pack: the show's own messages, exit code -1 (255).
    const fs::path empty = fs::temp_directory_path() / ("lumenvale-nopack-" + std::to_string(getpid()));
    fs::create_directories(empty);
    const std::string command = "cd '" + empty.string() + "' && '" + kBinaryDir +
                                "/lumenvale-capture' --size 160x90 --at 0 --out-dir x 2> err.txt";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> err = readFile(empty / "err.txt");
    fs::remove_all(empty);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string text(err.begin(), err.end());
    EXPECT_NE(text.find("lumenvale.salad\" not found"), std::string::npos) << text;
}

}  // namespace
