// The pack search: the working directory first, then the executable's folder, then the
// installed data folder; a pack found nowhere is reported with every place looked.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/demo_settings.h"
#include "platform/os/system.h"
#include "resources/resource_pack.h"

namespace {

namespace fs = std::filesystem;

// Three folders standing for the working directory, the executable's and the data folder.
class PackSearch : public testing::Test {
protected:
    void SetUp() override {
        // The process id gives each running test program its own root, so parallel runs don't see
        // each other's packs. The removal comes before the creation because ids are reused: a pack
        // left by a run that ended early would otherwise turn up in the search.
        root_ = fs::temp_directory_path() / ("lv-pack-search-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* name : {"work", "bin", "share"}) fs::create_directories(root_ / name);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The trailing slash matters, since the file name is appended to the folder as it stands:
    // "/a/" becomes "/a/lumenvale.salad".
    std::string folder(const char* name) const { return (root_ / name).string() + "/"; }
    // One byte is enough, as these tests look for the file and never read it as a pack. The
    // temporary stream closes at the end of the statement, so the file is there before the search
    // runs.
    void putPack(const char* name) const { std::ofstream(folder(name) + kPackFileName) << "x"; }
    std::vector<std::string> paths() const {
        return packSearchPaths({folder("work"), folder("bin"), folder("share")});
    }

    fs::path root_;
};

TEST_F(PackSearch, TheWorkingDirectoryWinsOverTheOtherPlaces) {
    putPack("work");
    putPack("bin");
    putPack("share");
    EXPECT_EQ(firstExistingFile(paths()), folder("work") + kPackFileName);
}

TEST_F(PackSearch, WithoutOneInTheWorkingDirectoryTheExecutablesFolderComesNext) {
    putPack("bin");
    putPack("share");
    EXPECT_EQ(firstExistingFile(paths()), folder("bin") + kPackFileName);
}

TEST_F(PackSearch, TheDataFolderIsTheLastPlace) {
    putPack("share");
    EXPECT_EQ(firstExistingFile(paths()), folder("share") + kPackFileName);
}

TEST_F(PackSearch, AFolderNamedLikeThePackIsNoPack) {
    // A directory passes a bare existence test, so the search has to ask for a regular file to
    // move on to "bin".
    fs::create_directories(folder("work") + kPackFileName);
    putPack("bin");
    EXPECT_EQ(firstExistingFile(paths()), folder("bin") + kPackFileName);
}

TEST_F(PackSearch, MissingEverywhereTheMessageListsEveryPlaceInOrder) {
    EXPECT_EQ(firstExistingFile(paths()), "");
    // The name is spelled out here instead of using kPackFileName, so a changed constant fails the
    // test.
    EXPECT_EQ(packNotFoundMessage(paths()),
              "Resource file \"lumenvale.salad\" not found; looked for " + folder("work") +
                  "lumenvale.salad, " + folder("bin") + "lumenvale.salad, " + folder("share") +
                  "lumenvale.salad");
}

TEST(PackSearchPaths, EachFolderOnceAndNoneForAnUnknownFolder) {
    // The repeated "/a/" keeps its first position, and the empty folder is dropped rather than
    // yielding a bare file name: four folders in, two paths out.
    EXPECT_EQ(packSearchPaths({"/a/", "", "/a/", "/b/"}),
              (std::vector<std::string>{"/a/lumenvale.salad", "/b/lumenvale.salad"}));
}

TEST(PackSearchFolders, AreTheWorkingDirectoryTheExecutablesFolderAndTheDataFolder) {
    baseDirectory = "/somewhere/";
    const std::vector<std::string> folders = ResourcePack::searchFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], "/somewhere/");
    // The test program's own folder, where CTest also runs it.
    EXPECT_EQ(folders[1], lv::os::executableDirectory() + "/");
    EXPECT_EQ(folders[1], fs::canonical(fs::current_path()).string() + "/");
    // The data folder is found from the program, not from where the build meant to install it.
    EXPECT_EQ(
        folders[2],
        (fs::path(lv::os::executableDirectory()).parent_path() / "share/lumenvale/").string());
    // baseDirectory is a global shared with the tests that follow in this process.
    baseDirectory.clear();
}

// gtest's death-test patterns are POSIX extended expressions.
std::string escapeRegex(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Without the backslash the dot in "lumenvale.salad" would match any character, and a
        // bracket or plus sign in a temporary path would change the pattern's meaning.
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

TEST(PackSearchInstance, FoundNowhereTheBoxNamesEveryPlaceAndTheFirstLookupEndsTheShow) {
    const fs::path empty =
        fs::temp_directory_path() / ("lv-pack-search-empty-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    baseDirectory = empty.string() + "/";
    const std::vector<std::string> paths = packSearchPaths(ResourcePack::searchFolders());
    // The data folder lies beyond the test's control; with a pack there the search would succeed
    // and the expected exit would not come.
    if (!firstExistingFile(paths).empty())
        GTEST_SKIP() << "a pack is installed at " << firstExistingFile(paths);
    ASSERT_EQ(paths.size(), 3u);
    // The statement runs in a child process, so the exit and the instance it creates leave this
    // one untouched. Both lines are expected in order: the failed search only reports, and the
    // lookup ends the program with status 255.
    EXPECT_EXIT(ResourcePack::instance()->find("patterndata.bin"), testing::ExitedWithCode(255),
                "ERROR: " + escapeRegex(packNotFoundMessage(paths)) +
                    "\nERROR: Resource \"patterndata.bin\" not found");
    fs::remove_all(empty);
    baseDirectory.clear();
}

TEST(PackSearchInstance, AnOverridePathIsReadWithoutSearching) {
    // A pack in the working directory that the override must not fall back to.
    const fs::path dir =
        fs::temp_directory_path() / ("lv-pack-search-override-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / kPackFileName) << "x";
    baseDirectory = dir.string() + "/";
    // Nothing creates this file. The expected message has no "looked for" list, which shows that
    // the search was not used.
    ResourcePack::overridePath = (dir / "elsewhere.salad").string();
    EXPECT_EXIT(ResourcePack::instance()->find("patterndata.bin"), testing::ExitedWithCode(255),
                "ERROR: Resource file \"" + escapeRegex(ResourcePack::overridePath) +
                    "\" not found\nERROR: Resource \"patterndata.bin\" not found");
    // A path left here would switch off the search for later tests in the same process.
    ResourcePack::overridePath.clear();
    fs::remove_all(dir);
    baseDirectory.clear();
}

}  // namespace
