// The show's one way out on a fatal condition: a message box with its caption (which also
// writes "<caption>: <text>" to standard error, with or without a display), then the process
// ends on the spot with the condition's exit code. Output streams are flushed; nothing else
// runs (no destructors, no exit handlers), since the state that failed may be half made.
#pragma once

#include <cstdint>
#include <string>

// Shows `text` in a box captioned `caption` (lv::os::MessageBoxFlags in `boxFlags`), then ends
// the process with `code`.
[[noreturn]] void fatalError(const std::string& text, const std::string& caption, uint32_t boxFlags,
                             int code);

// Ends the process with `code` after a message the caller printed itself (the sound errors,
// which go to standard output without a box).
[[noreturn]] void fatalExit(int code);
