// lumenvale-content's own conventions: --help on standard output, --version, and the icon it
// draws at the size asked for.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/image/image.h"

namespace {

namespace fs = std::filesystem;

// Runs the built lumenvale-content program through the shell and judges it by its exit code, its
// text and the PNG files it writes. run() captures standard output alone, so the redirections in
// each command decide which stream a check sees. Icons are decoded again and their pixels
// examined, without a stored picture to compare with.
struct Result {
    int code = -1;
    std::string out;
};

// The code stays -1 when the command could not be started or did not exit normally, so it can't be
// mistaken for a real exit code.
Result run(const std::string& command) {
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    // The pipe has been read to its end by now, so the command is not cut off while writing.
    // pclose gives a wait status, from which the exit code still has to be unpacked.
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kTool = std::string(LV_BINARY_DIR) + "/lumenvale-content";

TEST(ContentTool, HelpGoesToStandardOutputAndVersionIsPrinted) {
    const Result help = run(kTool + " --help 2>/dev/null");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: lumenvale-content build"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("icon --out FILE [--size N]"), std::string::npos) << help.out;
    // The order of the redirections matters: standard error is sent to the pipe first, then
    // standard output is thrown away. The other way round, both would be lost and the check would
    // prove nothing.
    EXPECT_EQ(run(kTool + " --help 2>&1 >/dev/null").out, "");

    const Result version = run(kTool + " --version 2>&1");
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.starts_with("lumenvale-content ")) << version.out;
    // The same version as the pack tool's: one number for every program.
    const Result pack = run(std::string(LV_BINARY_DIR) + "/lumenvale-pack --version");
    // 18 and 15 are the lengths of "lumenvale-content " and "lumenvale-pack ", so what remains is
    // the version and the line's end. Renaming a program means changing its number here.
    EXPECT_EQ(version.out.substr(18), pack.out.substr(15));

    // A bad command line: usage on standard error, exit 2, nothing on standard output.
    const Result bad = run(kTool + " 2>/dev/null");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
}

TEST(ContentTool, IconIsDrawnAtTheSizeAskedFor) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("lv_icon." + std::to_string(getpid()));
    fs::create_directories(dir);
    for (int size : {16, 40, 512}) {
        SCOPED_TRACE(size);
        const fs::path out = dir / ("icon" + std::to_string(size) + ".png");
        const Result r = run(kTool + " icon --size " + std::to_string(size) + " --out '" +
                             out.string() + "' 2>&1");
        ASSERT_EQ(r.code, 0) << r.out;
        std::ifstream in(out, std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        lv::image::RgbaImage picture;
        std::string error;
        ASSERT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &picture, &error)) << error;
        EXPECT_EQ(picture.width, size);
        EXPECT_EQ(picture.height, size);
        // Transparent corners around an opaque tile with something bright on it, at every size.
        EXPECT_EQ(picture.pixels[3], 0);
        // Index of the middle pixel's first byte, at four bytes a pixel: for size 16 it is (8 * 16
        // + 8) * 4 = 544. Its alpha is three bytes further on.
        const size_t centre = (size_t(size / 2) * size + size / 2) * 4;
        EXPECT_EQ(picture.pixels[centre + 3], 255);
        int bright = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            bright += picture.pixels[i] > 200 && picture.pixels[i + 3] == 255;
        // More than one pixel in 200 must be bright, in whole numbers: above 1 for size 16, above
        // 8 for 40 and above 1310 for 512.
        EXPECT_GT(bright, size * size / 200);
    }
    for (const char* size : {"15", "1025", "x", ""}) {
        SCOPED_TRACE(size);
        // The quotes keep an empty size as an argument of its own; without them the shell would
        // drop it and --size would be followed by --out.
        const Result r = run(kTool + " icon --size '" + size + "' --out '" +
                             (dir / "bad.png").string() + "' 2>&1");
        EXPECT_EQ(r.code, 2) << r.out;
        // A refused size must not leave a file behind.
        EXPECT_FALSE(fs::exists(dir / "bad.png"));
    }
    fs::remove_all(dir);
}

}  // namespace
