// The show's one way out on a fatal condition. Every failure that ends the show is a row of one
// table (fatal.cpp): what it says, where it says it, and the exit code. A box is shown with its
// caption where there is a display, and "<caption>: <text>" always goes to standard error, so
// nothing waits for a viewer without one; the rows without a box print one line to standard
// output or standard error. Then the process ends on the spot with the row's exit code. Output
// streams are flushed; nothing else runs (no destructors, no exit handlers), since the state that
// failed may be half made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class Failure : uint8_t {
    NoGraphicsDevice,     // no details
    PackDamaged,          // the pack's path, what is wrong
    EntryMissing,         // the entry's name
    PatternDataDamaged,   // what is wrong
    MeshNotLoaded,        // the entry's name, the loader's reason
    PictureTooSmall,      // the picture's name, its height and the rows the light wall reads
    EffectNotCompiled,    // no details (the compiler has printed its own)
    RenderTargetNotMade,  // no details
    SoundError,           // the sound layer's code and its text
    BadCommandLine,       // the reason
};
constexpr int kFailureCount = static_cast<int>(Failure::BadCommandLine) + 1;

enum class FailureOutput : uint8_t { Box, StandardOutput, StandardError };

struct FailureRow {
    Failure failure;
    FailureOutput output;
    const char* caption;  // the box's caption; empty for the rows without a box
    const char* text;     // "{}" stands for each detail, in order
    uint32_t boxFlags;    // lv::os::MessageBoxFlags
    int exitCode;
};

const FailureRow& failureRow(Failure failure);

// The row's text with `details` in place of its "{}" marks, in order; a mark without a detail
// stays as it is.
std::string failureText(Failure failure, std::initializer_list<std::string_view> details = {});

// Says `failure` as its row says, then ends the process with the row's exit code. Non-empty
// `notes` follow on standard error under the row's text: lines that say what to look at (the
// entry, the compiler's line, the reason a lower layer gave), never shown in the box.
[[noreturn]] void fail(Failure failure, std::initializer_list<std::string_view> details = {},
                       std::string_view notes = {});

// Shows `text` in a box captioned `caption` (lv::os::MessageBoxFlags in `boxFlags`), then ends
// the process with `code`.
[[noreturn]] void fatalError(const std::string& text, const std::string& caption, uint32_t boxFlags,
                             int code);

// Ends the process with `code` after a message the caller printed itself.
[[noreturn]] void fatalExit(int code);
