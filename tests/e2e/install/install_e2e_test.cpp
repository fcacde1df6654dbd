// Installs the build into a temporary prefix and checks what a desktop and a user find there:
// the programs, the pack, a valid desktop entry, the icons it names at every size, the AppStream
// metainfo, the man pages and bash completion; runs the installed capture tool away from the
// build folder, and the show and the capture tool from a prefix moved after installing; builds
// the Debian package and checks what it holds.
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

// Any text as one word of a shell command line.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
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

    // Each of the theme's usual sizes holds a PNG of that size with alpha (colour type 6), drawn
    // at that size: a picture, not an empty or a blank tile.
    for (unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u, 512u}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = prefix_ / "share/icons/hicolor" / folder / "apps/lumenvale.png";
        ASSERT_TRUE(fs::exists(icon));
        const std::vector<unsigned char> png = readBytes(icon);
        ASSERT_GT(png.size(), 33u);
        const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(bigEndian32(png, 16), size);
        EXPECT_EQ(bigEndian32(png, 20), size);
        EXPECT_EQ(png[25], 6) << "the icon has no alpha channel";
        lv::image::RgbaImage picture;
        std::string error;
        ASSERT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &picture, &error)) << error;
        // Transparent corners, an opaque tile, and the amber ring somewhere on it.
        EXPECT_EQ(picture.pixels[3], 0) << "the top-left corner is not transparent";
        const size_t centre = (size_t(size / 2) * size + size / 2) * 4;
        EXPECT_EQ(picture.pixels[centre + 3], 255) << "the middle is not opaque";
        int bright = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            bright += picture.pixels[i] > 200 && picture.pixels[i + 3] == 255;
        EXPECT_GT(bright, int(size * size / 200)) << "no bright ring or letter";
    }
}

TEST_F(Installed, MetainfoNamesTheDesktopEntryAndValidates) {
    const fs::path metainfo = prefix_ / "share/metainfo/io.lumenvale.lumenvale.metainfo.xml";
    ASSERT_TRUE(fs::exists(metainfo));
    const std::vector<unsigned char> bytes = readBytes(metainfo);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">lumenvale.desktop</launchable>"),
              std::string::npos);
    for (const char* program : {"lumenvale", "lumenvale-capture", "lumenvale-pack"})
        EXPECT_NE(text.find(std::string("<binary>") + program + "</binary>"), std::string::npos)
            << program;
    if (!haveCommand("appstreamcli"))
        GTEST_SKIP() << "appstreamcli (Debian's appstream) is not installed";
    const std::string report = run("appstreamcli validate --no-net --pedantic " + quoted(metainfo) +
                                   " 2>&1; echo \"exit $?\"");
    EXPECT_NE(report.find("exit 0"), std::string::npos) << report;
    EXPECT_EQ(report.find("W:"), std::string::npos) << report;
    EXPECT_EQ(report.find("E:"), std::string::npos) << report;
}

// What bash offers after `lumenvale-pack` and after each program's `--`, from the installed
// completion files with the installed programs first on PATH.
TEST_F(Installed, BashCompletionOffersTheProgramsOwnOptions) {
    const fs::path completions = prefix_ / "share/bash-completion/completions";
    for (const char* program : {"lumenvale", "lumenvale-capture", "lumenvale-pack"})
        ASSERT_TRUE(fs::exists(completions / program)) << program;
    const char* library = "/usr/share/bash-completion/bash_completion";
    if (!fs::exists(library))
        GTEST_SKIP() << "bash-completion is not installed";
    const auto offered = [&](const std::string& words) {
        const std::string script =
            std::string(". ") + library + "; PATH=" + quoted(prefix_ / "bin") + ":$PATH; . " +
            quoted(completions) + "/\"$1\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); " +
            "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; " +
            "f=$(complete -p \"$1\" | sed 's/.*-F \\([^ ]*\\) .*/\\1/'); " +
            "\"$f\" \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; " +
            "printf '%s ' \"${COMPREPLY[@]}\"";
        return run("cd " + quoted(root_) + " && bash -c " + shellQuoted(script) + " x " + words +
                   " 2>&1");
    };
    const struct {
        const char* words;
        std::vector<const char*> expected;
    } cases[] = {
        {"lumenvale-pack ''", {"create", "list", "extract", "verify", "--help", "--version"}},
        {"lumenvale-pack verify --", {"--partial", "--texture-limit"}},
        {"lumenvale-pack extract --", {"--force"}},
        {"lumenvale --", {"--windowed", "--fullscreen", "--mode", "--pack", "--start", "--help"}},
        {"lumenvale-capture --", {"--at", "--out-dir", "--fps", "--sheet", "--size", "--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string text = " " + offered(c.words);
        for (const char* word : c.expected)
            EXPECT_NE(text.find(std::string(" ") + word + " "), std::string::npos)
                << word << " not offered: " << text;
    }
}

// Moved as a whole after installing: nothing installed may name the old prefix. Both programs
// are run from a folder with no pack, so only the search from the program finds it.
TEST_F(Installed, AMovedPrefixStillFindsItsPack) {
    const fs::path moved = root_ / "moved";
    fs::rename(prefix_, moved);
    struct MoveBack {
        fs::path from, to;
        ~MoveBack() { fs::rename(from, to); }
    } back{moved, prefix_};
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);

    const std::string log =
        run("cd " + quoted(elsewhere) + " && " + quoted(moved / "bin/lumenvale-capture") +
            " --size 64x36 --fps 5 --at 104000 --out-dir . 2>&1; echo \"exit $?\"");
    EXPECT_NE(log.find("exit 0"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(elsewhere / "frame_0104000.png")) << log;

    // The show itself, in a window of a private X server, from the last order to the song's end:
    // exit 0 means it read the pack (a pack found nowhere ends it with 255).
    if (!haveCommand("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    lv::e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.start(640, 480));
    const std::string show = run("cd " + quoted(elsewhere) + " && DISPLAY=" + xvfb.display() +
                                 " timeout 60 " + quoted(moved / "bin/lumenvale") +
                                 " --windowed --mode 160x90 --no-music --start 65 2>&1; "
                                 "echo \"exit $?\"");
    EXPECT_NE(show.find("exit 0"), std::string::npos) << show;
}

// `cpack -G DEB` in the build folder: the package holds the install under /usr, and its control
// fields name it, its version and the libraries it needs.
TEST_F(Installed, DebianPackageHoldsTheInstallUnderUsr) {
    if (!haveCommand("dpkg-deb") || !haveCommand("dpkg-shlibdeps"))
        GTEST_SKIP() << "dpkg-deb and dpkg-shlibdeps (Debian's dpkg-dev) are needed";
    const fs::path out = root_ / "deb";
    const std::string log = run("cd " + quoted(LV_BINARY_DIR) + " && " + LV_CPACK_COMMAND +
                                " -G DEB -B " + quoted(out) + " 2>&1; echo \"exit $?\"");
    ASSERT_NE(log.find("exit 0"), std::string::npos) << log;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb")
            deb = e.path();
    ASSERT_FALSE(deb.empty()) << log;
    EXPECT_TRUE(deb.filename().string().starts_with("lumenvale_")) << deb;

    const std::string contents = run("dpkg-deb -c " + quoted(deb));
    for (const char* path :
         {"./usr/bin/lumenvale", "./usr/bin/lumenvale-capture", "./usr/bin/lumenvale-pack",
          "./usr/share/lumenvale/lumenvale.salad", "./usr/share/applications/lumenvale.desktop",
          "./usr/share/metainfo/io.lumenvale.lumenvale.metainfo.xml",
          "./usr/share/icons/hicolor/16x16/apps/lumenvale.png",
          "./usr/share/icons/hicolor/48x48/apps/lumenvale.png",
          "./usr/share/icons/hicolor/256x256/apps/lumenvale.png",
          "./usr/share/icons/hicolor/512x512/apps/lumenvale.png",
          "./usr/share/man/man6/lumenvale.6", "./usr/share/man/man1/lumenvale-pack.1",
          "./usr/share/bash-completion/completions/lumenvale",
          "./usr/share/bash-completion/completions/lumenvale-capture",
          "./usr/share/bash-completion/completions/lumenvale-pack"}) {
        EXPECT_NE(contents.find(std::string(path) + "\n"), std::string::npos)
            << path << " is not in\n"
            << contents;
    }
    // The build tools stay out of it.
    EXPECT_EQ(contents.find("lumenvale-content"), std::string::npos) << contents;

    const std::string control = run("dpkg-deb -f " + quoted(deb) + " Package Version Depends");
    EXPECT_NE(control.find("Package: lumenvale\n"), std::string::npos) << control;
    const std::string version = run(quoted(prefix_ / "bin/lumenvale-pack") + " --version");
    ASSERT_TRUE(version.starts_with("lumenvale-pack ")) << version;
    EXPECT_NE(control.find("Version: " + version.substr(15)), std::string::npos) << control;
    for (const char* library : {"libsdl2", "libassimp", "libgl1-mesa-dri"})
        EXPECT_NE(control.find(library), std::string::npos) << library << "\n" << control;
}

TEST_F(Installed, ToolsFollowTheConventions) {
    // --help on standard output (nothing on standard error) and --version, for every tool.
    for (const char* program : {"lumenvale-pack", "lumenvale"}) {
        SCOPED_TRACE(program);
        const fs::path path = prefix_ / "bin" / program;
        const std::string help = run(quoted(path) + " --help 2>/dev/null");
        EXPECT_NE(help.find("usage: "), std::string::npos) << help;
        EXPECT_EQ(run(quoted(path) + " --help 2>&1 >/dev/null"), "");
        const std::string version = run(quoted(path) + " --version 2>&1");
        EXPECT_TRUE(version.starts_with(std::string(program) + " ")) << version;
    }
    // The pack tool's man page says what it does and refuses.
    const fs::path page = prefix_ / "share/man/man1/lumenvale-pack.1";
    ASSERT_TRUE(fs::exists(page));
    if (!haveCommand("man"))
        GTEST_SKIP() << "man is not installed";
    const std::string text = run("MANWIDTH=100 LC_ALL=C man -l " + quoted(page) + " 2>&1 | col -b");
    for (const char* word :
         {"create", "list", "extract", "verify", "--force", "--partial", "--texture-limit",
          "symbolic link", "EXIT STATUS", "SEE ALSO", "lumenvale(6)"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " is not in\n" << text;
    }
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
