// Every frame of the show, start to end, rendered by lumenvale-capture at 64x36 and 2 fps:
// the run ends cleanly with no sanitizer report (in the asan preset a memory error, undefined
// behaviour or a leak outside scripts/lsan.supp), and writes every frame of the track.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_options.h"
#include "platform/image/image.h"
#include "platform/sound/sound.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WholeShow, EveryFrameAtTwoFpsUnderTheSanitizers) {
    const fs::path out = fs::path(LV_BINARY_DIR) / "tests/gpu/whole_show/run";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string source = LV_SOURCE_DIR;
    const std::string command = "cd '" LV_BINARY_DIR
                                "' && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "
                                "LSAN_OPTIONS=suppressions='" +
                                source +
                                "/scripts/lsan.supp':print_suppressions=0 "
                                "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "
                                "./lumenvale-capture --fps 2 --size 64x36 --png-frames --out '" +
                                out.string() + "/show.mkv' >'" + out.string() + "/stdout.txt' 2>'" +
                                out.string() + "/stderr.txt'";
    const int status = std::system(command.c_str());
    const std::string errors = readText(out / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    for (const char* report :
         {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"})
        EXPECT_EQ(errors.find(report), std::string::npos) << report << "\n" << errors;

    // As many frames as the track holds at 2 fps, each a 64x36 picture.
    const std::string song =
        readText(fs::path(LV_BINARY_DIR) / "content/koberantechhouse4demo.ogg");
    lv::sound::DecodedAudio audio;
    std::string error;
    ASSERT_TRUE(lv::sound::decodeOgg(song.data(), song.size(), &audio, &error)) << error;
    const uint64_t sampleFrames = audio.samples.size() / static_cast<size_t>(audio.channels);
    const uint32_t trackMs = static_cast<uint32_t>(sampleFrames * 1000u / audio.rate);
    const FrameSpan span = framesBetween(0, trackMs, 2);
    ASSERT_GT(span.count, 500u);  // the show is about four and a half minutes long

    std::vector<fs::path> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(out / "show_frames"))
        frames.push_back(e.path());
    EXPECT_EQ(frames.size(), span.count);
    // A few frames across the run decode at the size asked for.
    for (size_t i = 0; i < frames.size(); i += frames.size() / 7 + 1) {
        const std::string png = readText(frames[i]);
        lv::image::RgbaImage image;
        ASSERT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &image, &error))
            << frames[i] << ": " << error;
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 36);
    }
    fs::remove_all(out);
}

}  // namespace
