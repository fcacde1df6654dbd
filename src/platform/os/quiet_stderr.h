// platform/os (private): keeps what libraries write to standard error during one call off the
// terminal. Their lines about a missing runtime folder or a display server that does not
// answer say nothing the show does not say better in its own one line. LUMENVALE_VERBOSE in the
// environment lets them through, for whoever wants to see why a display did not open.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lv::os {

class QuietStandardError {
public:
    QuietStandardError() {
        const char* verbose = std::getenv("LUMENVALE_VERBOSE");
        if (verbose != nullptr && verbose[0] != '\0') {
            return;
        }
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || sink < 0 || dup2(sink, STDERR_FILENO) < 0) {
            restore();
        }
        if (sink >= 0) {
            close(sink);
        }
    }
    ~QuietStandardError() { restore(); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    int saved_ = -1;
};

}  // namespace lv::os
