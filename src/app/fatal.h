// Fatal conditions end the process on the spot, without cleanup: output streams are flushed,
// nothing else runs (no destructors, no exit handlers).
#pragma once

[[noreturn]] void fatalExit(int code);
