// fatalError: the box's text and caption on standard error (no display here), then the exit
// code as the process reports it; fatalExit keeps what the caller printed to standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "core/fatal.h"
#include "platform/os/system.h"

namespace {

TEST(Fatal, ShowsTheBoxThenExitsWithItsCode) {
    struct Case {
        const char* text;
        const char* caption;
        uint32_t flags;
        int code;
        int reported;  // what the parent sees: the low byte of the code
        const char* stderrText;
    };
    const Case cases[] = {
        {"directx init failed!", "OOPS", lv::os::MessageBoxOk, 1, 1,
         "OOPS: directx init failed!\n"},
        {"Resource \"city.x\" not found", "ERROR", lv::os::MessageBoxIconError, -1, 255,
         "ERROR: Resource \"city\\.x\" not found\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(fatalError(c.text, c.caption, c.flags, c.code),
                    testing::ExitedWithCode(c.reported), c.stderrText)
            << c.text;
    }
}

TEST(Fatal, ExitKeepsWhatWasPrintedToStandardOutput) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::printf("FMOD error! (%d) %s\n", 3, "not a stream");  // no newline flush needed
            fatalExit(-1);
        },
        testing::ExitedWithCode(255), "FMOD error! \\(3\\) not a stream\n");
}

}  // namespace
