/*
 * Turns a Failure value into a message and ends the process. The enumeration's value indexes a
 * constant table; the row found there supplies the text, the place it is written to and the exit
 * code. fail fills the text through failureText, writes it, and leaves through fatalExit, as does
 * fatalError for callers that bring their own message.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/os/system.h"

namespace {

using lv::os::MessageBoxIconError;
using lv::os::MessageBoxOk;

// In the order of the enumeration; failureRow checks that each row stands at its own place.
constexpr FailureRow kFailures[] = {
    {Failure::NoGraphicsDevice, FailureOutput::Box, "OOPS", "directx init failed!", MessageBoxOk,
     1},
    {Failure::PackDamaged, FailureOutput::Box, "ERROR", "Resource file \"{}\" is damaged: {}",
     MessageBoxIconError, -1},
    {Failure::EntryMissing, FailureOutput::Box, "ERROR", "Resource \"{}\" not found",
     MessageBoxIconError, -1},
    {Failure::PatternDataDamaged, FailureOutput::Box, "ERROR", "patterndata.bin is damaged: {}",
     MessageBoxOk | MessageBoxIconError, -1},
    {Failure::MeshNotLoaded, FailureOutput::Box, "ERROR", "Mesh \"{}\" could not be loaded: {}",
     MessageBoxIconError, -1},
    {Failure::PictureTooSmall, FailureOutput::Box, "ERROR",
     "Picture \"{}\" is {} pixels high, but the light wall reads {} rows of it",
     MessageBoxOk | MessageBoxIconError, -1},
    {Failure::EffectNotCompiled, FailureOutput::Box, "OOPS", "oops!", MessageBoxOk, -1},
    {Failure::RenderTargetNotMade, FailureOutput::Box, "OOPS", "unable to create render target!",
     MessageBoxOk, -1},
    {Failure::SoundError, FailureOutput::StandardOutput, "", "FMOD error! ({}) {}", MessageBoxOk,
     -1},
    {Failure::BadCommandLine, FailureOutput::StandardError, "", "lumenvale: {}", MessageBoxOk, 2},
};
// kFailureCount is computed from BadCommandLine, so this check holds only while that stays the
// last enumerator; a new one goes before it, with its row at the same position.
static_assert(std::size(kFailures) == kFailureCount, "one row for each Failure");

}  // namespace

const FailureRow& failureRow(Failure failure) {
    const FailureRow& row = kFailures[static_cast<int>(failure)];
    if (row.failure != failure)
        std::abort();  // the table is out of the enumeration's order
    return row;
}

std::string failureText(Failure failure, std::initializer_list<std::string_view> details) {
    const std::string_view text = failureRow(failure).text;
    std::string out;
    const std::string_view* detail = details.begin();
    size_t from = 0;
    while (true) {
        const size_t mark = text.find("{}", from);
        // The search continues in the row's text and not in the output, so a detail that itself
        // contains "{}" is copied unchanged. Details left over when the marks run out are dropped.
        if (mark == std::string_view::npos || detail == details.end()) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, mark - from));
        out.append(*detail++);
        from = mark + 2;
    }
}

void fail(Failure failure, std::initializer_list<std::string_view> details,
          std::string_view notes) {
    const FailureRow& row = failureRow(failure);
    const std::string text = failureText(failure, details);
    switch (row.output) {
        case FailureOutput::Box:
            // The notes are handed over here because fatalExit does not return, so a box row never
            // reaches the code after the switch.
            lv::os::messageBox(text, row.caption, row.boxFlags, notes);
            fatalExit(row.exitCode);
        case FailureOutput::StandardOutput:
            std::printf("%s\n", text.c_str());
            // Flushed before any notes go to standard error, which keeps the order when both
            // streams end in the same place.
            std::fflush(stdout);
            break;
        case FailureOutput::StandardError:
            std::fprintf(stderr, "%s\n", text.c_str());
            break;
    }
    if (!notes.empty()) {
        // A string_view need not be null-terminated, so its length is passed as the precision.
        std::fprintf(stderr, "%.*s%s", static_cast<int>(notes.size()), notes.data(),
                     notes.back() == '\n' ? "" : "\n");
    }
    fatalExit(row.exitCode);
}

void fatalError(const std::string& text, const std::string& caption, uint32_t boxFlags, int code) {
    lv::os::messageBox(text, caption, boxFlags);
    fatalExit(code);
}

void fatalExit(int code) {
    // _Exit is not required to flush the C streams, so buffered text could be lost without these
    // calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
