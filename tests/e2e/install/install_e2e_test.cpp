// Installs the build into a temporary prefix and checks what a desktop and a user find there:
// the programs, the pack, a valid desktop entry, the icon it names and the show's man page; then
// runs the installed capture tool away from the build folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/xvfb.h"
#include "platform/image/image.h"

namespace {

namespace fs = std::filesystem;
using lv::e2e::haveCommand;
using lv::e2e::run;

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

uint32_t bigEndian32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

bool executable(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// One installation for every test of the file: installing copies the ~6 MB pack and the
// sanitized programs, which is worth doing once.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/lumenvale-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        prefix_ = root_ / "prefix";
        installLog_ = run(std::string(LV_CMAKE_COMMAND) + " --install " + quoted(LV_BINARY_DIR) +
                          " --prefix " + quoted(prefix_) + " 2>&1; echo \"exit $?\"");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void SetUp() override {
        ASSERT_NE(installLog_.find("exit 0"), std::string::npos) << installLog_;
    }

    static inline fs::path root_;
    static inline fs::path prefix_;
    static inline std::string installLog_;
};

TEST_F(Installed, ProgramsAndPackAreInTheirPlaces) {
    for (const char* program : {"lumenvale", "lumenvale-capture", "lumenvale-pack"}) {
        EXPECT_TRUE(executable(prefix_ / "bin" / program)) << program;
    }
    const fs::path pack = prefix_ / "share/lumenvale/lumenvale.salad";
    ASSERT_TRUE(fs::exists(pack));
    EXPECT_EQ(fs::file_size(pack), fs::file_size(fs::path(LV_BINARY_DIR) / "lumenvale.salad"));
    // The installed pack tool finds the installed pack sound.
    const std::string verify = run(quoted(prefix_ / "bin/lumenvale-pack") + " verify " +
                                   quoted(pack) + " >/dev/null 2>&1; echo \"exit $?\"");
    EXPECT_NE(verify.find("exit 0"), std::string::npos) << verify;
}

TEST_F(Installed, DesktopEntryLaunchesTheShowWithTheInstalledIcon) {
    const fs::path entry = prefix_ / "share/applications/lumenvale.desktop";
    ASSERT_TRUE(fs::exists(entry));
    const std::vector<unsigned char> bytes = readBytes(entry);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\nExec=lumenvale\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=lumenvale\n"), std::string::npos) << text;
    if (haveCommand("desktop-file-validate")) {
        const std::string report =
            run("desktop-file-validate " + quoted(entry) + " 2>&1; echo \"exit $?\"");
        EXPECT_EQ(report, "exit 0\n") << report;
    }

    // The theme's 256x256 folder holds a PNG of that size with alpha (colour type 6).
    const fs::path icon = prefix_ / "share/icons/hicolor/256x256/apps/lumenvale.png";
    ASSERT_TRUE(fs::exists(icon));
    const std::vector<unsigned char> png = readBytes(icon);
    ASSERT_GT(png.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian32(png, 16), 256u);
    EXPECT_EQ(bigEndian32(png, 20), 256u);
    EXPECT_EQ(png[25], 6) << "the icon has no alpha channel";
}

TEST_F(Installed, ManPageNamesTheKeysOptionsAndExitCodes) {
    const fs::path page = prefix_ / "share/man/man6/lumenvale.6";
    ASSERT_TRUE(fs::exists(page));
    if (!haveCommand("man")) {
        GTEST_SKIP() << "man is not installed; the page is there but was not rendered";
    }
    // ASCII rendering without overstrikes, so the words can be searched for.
    const std::string text = run("MANWIDTH=100 LC_ALL=C man -l " + quoted(page) + " 2>&1 | col -b");
    for (const char* word :
         {"EXIT STATUS", "KEYS", "Escape", "--help", "--version", "--windowed", "--fullscreen",
          "--mode", "--no-music", "--pack", "--start", "255", "share/lumenvale"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " is not in\n" << text;
    }
}

// A still inside the spiral stair's window, behind the show's logo: a picture only the installed
// pack can give (the show's opening orders are black while their scene is not built).
TEST_F(Installed, InstalledCaptureRendersAStillFromTheInstalledDataFolder) {
    const fs::path out = root_ / "stills";
    fs::create_directories(out);
    // The working directory is the installed data folder, nowhere near the build.
    const std::string log = run("cd " + quoted(prefix_ / "share/lumenvale") + " && " +
                                quoted(prefix_ / "bin/lumenvale-capture") +
                                " --size 320x180 --fps 5 --at 104000 --out-dir " + quoted(out) +
                                " 2>&1; echo \"exit $?\"");
    EXPECT_NE(log.find("exit 0"), std::string::npos) << log;
    const fs::path still = out / "frame_0104000.png";
    ASSERT_TRUE(fs::exists(still)) << log;
    const std::vector<unsigned char> png = readBytes(still);
    lv::image::RgbImage picture;
    std::string error;
    ASSERT_TRUE(lv::image::decodeRgb(png.data(), png.size(), &picture, &error)) << error;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 180);
    double sum = 0.0;
    for (uint8_t v : picture.pixels) {
        sum += v;
    }
    const double mean = sum / static_cast<double>(picture.pixels.size());
    EXPECT_GT(mean, 30.0) << "the still is dark (mean level " << mean << "): " << still;
}

}  // namespace
