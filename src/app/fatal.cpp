/*
 * Flushes both streams by hand, since std::_Exit may drop buffered output.
 */
#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void fatalExit(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
