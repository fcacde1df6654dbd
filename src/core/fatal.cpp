#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/system.h"

void fatalError(const std::string& text, const std::string& caption, uint32_t boxFlags, int code) {
    lv::os::messageBox(text, caption, boxFlags);
    fatalExit(code);
}

void fatalExit(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
