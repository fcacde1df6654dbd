// lumenvale-pack against a folder and inputs that could make it write elsewhere or lose a file:
// links planted in the target folder, the output named as an input, entries that share a name.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "pack/pack_writer.h"
#include "pack_test_support.h"

namespace {

using namespace packtest;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every path under `root` with its bytes (links by their target), to compare before and after.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The map is ordered by path, so two snapshots compare equal whatever order the folder was
    // read in.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path rel = fs::relative(e.path(), root);
        // Links are tested first because is_regular_file() follows them and would report on the
        // target instead.
        if (e.is_symlink()) {
            files[rel.string()] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            const std::vector<uint8_t> bytes = readFile(e.path().string());
            files[rel.string()] = std::string(bytes.begin(), bytes.end());
        } else {
            files[rel.string()] = "(folder)";
        }
    }
    return files;
}

// A pack of "a.txt" and "b.txt" and a target folder "out" beside a folder "elsewhere" that
// holds a file the tool must never touch.
struct LinkFixture {
    std::string root;
    std::string pack;
    std::string out;
    std::string elsewhere;
    // Throws when the pack cannot be written, because GoogleTest's fatal assertions cannot be used
    // in a constructor. The link or folder that gets in the way is planted by each test
    // afterwards, in the out folder.
    explicit LinkFixture(const std::string& tag) {
        root = freshDir(tag);
        pack = root + "/p.salad";
        out = root + "/out";
        elsewhere = root + "/elsewhere";
        std::string error;
        if (!writePack(pack,
                       {{"a.txt", bytesOf("new a"), false}, {"b.txt", bytesOf("new b"), false}},
                       &error))
            throw std::runtime_error(error);
        fs::create_directories(out);
        fs::create_directories(elsewhere);
        // The sentinel: tests read this file back to prove that nothing was written through a link
        // to it.
        writeFile(elsewhere + "/file", bytesOf("precious"));
    }
};

// Plants out/b.txt as a link of three kinds and extracts over it, with and without --force. The
// blocked name is the pack's second entry, so a tool that checked each entry just before writing
// it would leave a.txt behind and change the snapshot.
TEST(PackToolSafety, ExtractNeverWritesThroughALinkOrOutsideTheFolder) {
    struct Case {
        const char* what;
        const char* linkTarget;  // relative to the fixture's root; planted as out/b.txt
        const char* refusal;     // with --force
    };
    const Case cases[] = {
        {"a link to a file elsewhere", "elsewhere/file",
         "is a symbolic link: nothing is written through it"},
        {"a dangling link", "elsewhere/not-yet",
         "is a symbolic link: nothing is written through it"},
        {"a link to a folder", "elsewhere", "is a symbolic link: nothing is written through it"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index gives each case its own folder, so one case's links cannot affect the next.
        LinkFixture f("link" + std::to_string(index++));
        fs::create_symlink(fs::path(f.root) / c.linkTarget, f.out + "/b.txt");
        // Taken after the link is planted, so the link itself belongs to the state that must
        // survive.
        const auto before = snapshot(f.root);
        // Both runs share one fixture, which works because the first must leave it unchanged.
        for (const char* force : {"", "--force "}) {
            const RunResult r =
                run(packTool() + " extract " + force + quote(f.pack) + " " + quote(f.out));
            EXPECT_EQ(r.exitCode, 1) << force << r.output;
            EXPECT_TRUE(contains(r.output, f.out + "/b.txt: ")) << r.output;
            // Without --force only the path in the message is checked; the wording about links is
            // required only when replacing was asked for.
            if (*force != 0) {
                EXPECT_TRUE(contains(r.output, c.refusal)) << r.output;
            }
            // Refused before anything is written: not even a.txt, and nothing elsewhere.
            EXPECT_EQ(snapshot(f.root), before) << force;
        }
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE(fs::exists(f.elsewhere + "/not-yet"));
        EXPECT_EQ(readFile(f.elsewhere + "/file"), bytesOf("precious"));
    }
}

// Runs the same extraction twice: first with a folder in the way of b.txt, where the whole run
// must be refused, then with that folder gone, where both files are replaced.
TEST(PackToolSafety, ExtractWithForceReplacesRegularFilesOnlyAndLeavesHardLinksAlone) {
    LinkFixture f("hard");
    // A hard link shares the file with a name outside the folder: replacing out/a.txt must not
    // change what elsewhere/file holds.
    ASSERT_EQ(link((f.elsewhere + "/file").c_str(), (f.out + "/a.txt").c_str()), 0);
    fs::create_directories(f.out + "/b.txt");  // a folder where a file would go
    RunResult r = run(packTool() + " extract --force " + quote(f.pack) + " " + quote(f.out));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, f.out + "/b.txt: exists and is not a regular file")) << r.output;
    // The name is still the hard link here, so it reads the sentinel's text. The new content would
    // mean a.txt was written before b.txt was checked.
    EXPECT_EQ(readFile(f.out + "/a.txt"), bytesOf("precious")) << "nothing written when refused";

    fs::remove(f.out + "/b.txt");
    r = run(packTool() + " extract --force " + quote(f.pack) + " " + quote(f.out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(f.out + "/a.txt"), bytesOf("new a"));
    EXPECT_EQ(readFile(f.out + "/b.txt"), bytesOf("new b"));
    // Truncating and rewriting out/a.txt would have changed this file as well, since both names
    // shared one inode. It keeps its text only if the name in the folder was given a new file.
    EXPECT_EQ(readFile(f.elsewhere + "/file"), bytesOf("precious"));
    // No temporary file is left beside the entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.out), fs::directory_iterator()), 2);
}

// Each pack has a harmless first entry and a bad second one, and the equal snapshots show that the
// harmless one is not extracted either. From the out folder, "../victim" would reach the file
// beside it and ".." is the parent folder. "..victim" would stay inside, yet it is refused too.
TEST(PackToolSafety, ExtractOfADotDotNameChangesNothingAboveTheFolder) {
    const std::string root = freshDir("dots");
    fs::create_directories(root + "/out");
    writeFile(root + "/victim", bytesOf("kept"));
    for (const char* name : {"../victim", "..", "..victim"}) {
        SCOPED_TRACE(name);
        writeFile(root + "/p.salad", assemble({{storedEntry("fine.txt", bytesOf("ok")),
                                                storedEntry(name, bytesOf("bad"))}}));
        const auto before = snapshot(root);
        const RunResult r = run(packTool() + " extract --force " + quote(root + "/p.salad") + " " +
                                quote(root + "/out"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // Entries are numbered from 1 in the messages, so this is the badly named one.
        EXPECT_TRUE(contains(r.output, "entry 2")) << r.output;
        EXPECT_EQ(snapshot(root), before);
    }
}

// The input at risk is passed second, so a check of the first input alone would not pass.
// Comparing names would not be enough either: the hard link shares no part of its path below the
// folder with in.fx, only the inode.
TEST(PackToolSafety, CreateRefusesToWriteOverOneOfItsInputs) {
    const std::string dir = freshDir("self");
    const std::vector<uint8_t> original = sampleText(3000, 7);
    writeFile(dir + "/in.fx", original);
    writeFile(dir + "/other.bin", bytesOf("other"));
    fs::create_directories(dir + "/sub");
    fs::create_symlink(dir + "/in.fx", dir + "/sub/link.salad");
    ASSERT_EQ(link((dir + "/in.fx").c_str(), (dir + "/hard.salad").c_str()), 0);
    // The same file by its own name, another spelling of it, a link to it and a hard link.
    const std::string outputs[] = {dir + "/in.fx", dir + "/sub/../in.fx", dir + "/sub/link.salad",
                                   dir + "/hard.salad"};
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        const RunResult r = run(packTool() + " create " + quote(out) + " " +
                                quote(dir + "/other.bin") + " " + quote(dir + "/in.fx"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, out + ": is the input " + dir + "/in.fx")) << r.output;
        EXPECT_EQ(readFile(dir + "/in.fx"), original);
    }
    // Still being a link shows that the output was not renamed over it.
    EXPECT_TRUE(fs::is_symlink(dir + "/sub/link.salad"));
    // The four are in.fx, other.bin, hard.salad and the folder sub; the iterator does not descend
    // into sub.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4)
        << "no temporary file is left";
}

TEST(PackToolSafety, CreateReplacesAnExistingPackWhole) {
    const std::string dir = freshDir("replace");
    writeFile(dir + "/a.bin", sampleNoise(200, 1));
    writeFile(dir + "/p.salad", bytesOf("an older pack"));
    RunResult r =
        run(packTool() + " create " + quote(dir + "/p.salad") + " " + quote(dir + "/a.bin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = run(packTool() + " list " + quote(dir + "/p.salad"));
    EXPECT_TRUE(contains(r.output, "a.bin")) << r.output;
    struct stat info {};
    ASSERT_EQ(stat((dir + "/p.salad").c_str(), &info), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. The tool
    // inherits the same mask: with 022 the pack must have mode 0644. A file made privately with
    // mode 0600 and then renamed into place would fail here.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "the pack has the mode of any new file";
    // The input a.bin and the pack: no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// Two ways for the output's folder to be unusable: a regular file stands where the folder should
// be, or nothing is there.
TEST(PackToolSafety, CreateNamesAnOutputThatCannotBeWritten) {
    const std::string dir = freshDir("unwritable");
    writeFile(dir + "/a.bin", sampleNoise(200, 1));
    writeFile(dir + "/plain", bytesOf("a file, not a folder"));
    for (const std::string& out : {dir + "/plain/p.salad", dir + "/missing/p.salad"}) {
        SCOPED_TRACE(out);
        const RunResult r = run(packTool() + " create " + quote(out) + " " + quote(dir + "/a.bin"));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, out)) << r.output;
    }
    EXPECT_EQ(readFile(dir + "/plain"), bytesOf("a file, not a folder"));
    // Only a.bin and plain are left, so the missing folder was not created for the output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The show's lookup takes the first entry whose name matches in its first 32 characters, so
// such names are one name to the tool as well.
TEST(PackToolSafety, DuplicateNamesAreAnErrorForCreateVerifyAndExtract) {
    const std::string dir = freshDir("dup");
    // With one more character the names are 33 long and differ only in the last, past the part
    // that is compared.
    const std::string long32(32, 'n');
    fs::create_directories(dir + "/x");
    writeFile(dir + "/a.txt", bytesOf("1"));
    writeFile(dir + "/x/a.txt", bytesOf("2"));
    writeFile(dir + "/" + long32 + "1", bytesOf("3"));
    writeFile(dir + "/" + long32 + "2", bytesOf("4"));
    // The first pair shares a file name in different folders, the second shares its first 32
    // characters.
    const struct {
        std::string first, second;
    } pairs[] = {{dir + "/a.txt", dir + "/x/a.txt"},
                 {dir + "/" + long32 + "1", dir + "/" + long32 + "2"}};
    for (const auto& p : pairs) {
        const RunResult r = run(packTool() + " create " + quote(dir + "/o.salad") + " " +
                                quote(p.first) + " " + quote(p.second));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The later input is the one reported, with the earlier one named as the holder of the
        // name.
        EXPECT_TRUE(contains(r.output, p.second + ": has the name of " + p.first)) << r.output;
        EXPECT_FALSE(fs::exists(dir + "/o.salad"));
    }

    // A pack made by other means with the same name twice, and two that differ past 32.
    writeFile(dir + "/d.salad",
              assemble({{storedEntry("a.txt", bytesOf("first")), storedEntry("b.txt", bytesOf("b")),
                         storedEntry("a.txt", bytesOf("second"))}}));
    writeFile(dir + "/l.salad", assemble({{storedEntry(long32 + "1", bytesOf("first")),
                                           storedEntry(long32 + "2", bytesOf("second"))}}));
    // In the first pack the two equal names have b.txt between them, so comparing neighbours would
    // miss them. The messages quote the long names in full, with the 33rd character that tells
    // them apart.
    const struct {
        const char* pack;
        std::string duplicate;
    } packs[] = {
        {"d.salad", "entry 3 (\"a.txt\"): the name of entry 1 (\"a.txt\")"},
        {"l.salad", "entry 2 (\"" + long32 + "2\"): the name of entry 1 (\"" + long32 + "1\")"}};
    for (const auto& p : packs) {
        SCOPED_TRACE(p.pack);
        const std::string pack = dir + "/" + p.pack;
        RunResult r = run(packTool() + " verify --partial " + quote(pack));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, p.duplicate + ", which the show finds instead")) << r.output;

        // This folder is not made beforehand, so its absence after the run shows that extract
        // refused the pack before creating even the target.
        const std::string out = dir + "/out-" + p.pack;
        r = run(packTool() + " extract " + quote(pack) + " " + quote(out));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, "is refused: it has the name of entry 1")) << r.output;
        EXPECT_FALSE(fs::exists(out)) << "nothing is written";
    }
}

}  // namespace
