// Every failure the show can end with, through fail(): the text the viewer reads, where it goes
// and the exit code the parent sees, as the README's table of exit codes and messages lists them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/fatal.h"

namespace {

struct Case {
    Failure failure;
    std::vector<std::string> details;
    int reported;         // the low byte of the exit code, as the parent sees it
    const char* printed;  // a regular expression over standard output and standard error
};

const Case kCases[] = {
    {Failure::NoGraphicsDevice, {}, 1, "^OOPS: directx init failed!\n$"},
    {Failure::PackDamaged,
     {"/tmp/x.salad", "the directory runs past the end"},
     255,
     "^ERROR: Resource file \"/tmp/x\\.salad\" is damaged: the directory runs past the end\n$"},
    {Failure::EntryMissing, {"city.x"}, 255, "^ERROR: Resource \"city\\.x\" not found\n$"},
    {Failure::PatternDataDamaged,
     {"order 3 names pattern 70"},
     255,
     "^ERROR: patterndata\\.bin is damaged: order 3 names pattern 70\n$"},
    {Failure::MeshNotLoaded,
     {"tunnel.x", "no frame"},
     255,
     "^ERROR: Mesh \"tunnel\\.x\" could not be loaded: no frame\n$"},
    {Failure::PictureTooSmall,
     {"wall.png", "4", "12"},
     255,
     "^ERROR: Picture \"wall\\.png\" is 4 pixels high, but the light wall reads 12 rows of it\n$"},
    {Failure::EffectNotCompiled, {}, 255, "^OOPS: oops!\n$"},
    {Failure::RenderTargetNotMade, {}, 255, "^OOPS: unable to create render target!\n$"},
    {Failure::SoundError, {"36", "not a stream"}, 255, "^FMOD error! \\(36\\) not a stream\n$"},
    {Failure::BadCommandLine, {"--mode 12"}, 2, "^lumenvale: --mode 12\n$"},
};

// The death test reads the child's standard error; standard output joins it there.
[[noreturn]] void failWithBothStreams(const Case& c) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    switch (c.details.size()) {
        case 0:
            fail(c.failure);
        case 1:
            fail(c.failure, {c.details[0]});
        case 2:
            fail(c.failure, {c.details[0], c.details[1]});
        default:
            fail(c.failure, {c.details[0], c.details[1], c.details[2]});
    }
}

TEST(FailureTable, EveryRowSaysItsTextWhereItShouldAndExitsWithItsCode) {
    // No display: the boxes never wait, and their text goes to standard error.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(std::size(kCases), static_cast<size_t>(kFailureCount)) << "a case for every row";
    for (const Case& c : kCases) {
        EXPECT_EXIT(failWithBothStreams(c), testing::ExitedWithCode(c.reported), c.printed)
            << failureText(c.failure);
    }
}

TEST(FailureTable, BoxesAndPrintedLinesKeepTheirOwnStreams) {
    // Standard error alone: a box's line is there, the sound layer's error is not.
    EXPECT_EXIT(fail(Failure::RenderTargetNotMade), testing::ExitedWithCode(255),
                "^OOPS: unable to create render target!\n$");
    EXPECT_EXIT(fail(Failure::SoundError, {"1", "x"}), testing::ExitedWithCode(255), "^$");
    EXPECT_EXIT(fail(Failure::BadCommandLine, {"x"}), testing::ExitedWithCode(2),
                "^lumenvale: x\n$");
}

TEST(FailureTable, TheLowerLayersReasonFollowsOnItsOwnLine) {
    EXPECT_EXIT(fail(Failure::NoGraphicsDevice, {}, "no EGL display"), testing::ExitedWithCode(1),
                "^OOPS: directx init failed!\nno EGL display\n$");
    EXPECT_EXIT(fail(Failure::EntryMissing, {"a.x"}, ""), testing::ExitedWithCode(255),
                "^ERROR: Resource \"a\\.x\" not found\n$");
}

TEST(FailureTable, DetailsFillTheMarksInOrder) {
    EXPECT_EQ(failureText(Failure::MeshNotLoaded, {"a.x", "b"}),
              "Mesh \"a.x\" could not be loaded: b");
    // A detail holding a mark is not filled in again.
    EXPECT_EQ(failureText(Failure::MeshNotLoaded, {"{}", "b"}),
              "Mesh \"{}\" could not be loaded: b");
    // A missing detail leaves its mark; an extra one is dropped.
    EXPECT_EQ(failureText(Failure::MeshNotLoaded, {"a.x"}), "Mesh \"a.x\" could not be loaded: {}");
    EXPECT_EQ(failureText(Failure::EntryMissing, {"a", "b"}), "Resource \"a\" not found");
}

}  // namespace
