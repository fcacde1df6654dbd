// platform/os: system services the show uses everywhere: message boxes, the millisecond timer,
// sleep, the current directory, the running executable's folder.
//
// Message boxes are shown as an SDL message box where a display exists and are always also
// written to standard error; where there is no display they never block.
// The timer is a 32-bit millisecond count that wraps; a tool that drives the show from its own
// clock (the capture tool) replaces its source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lv::os {

enum MessageBoxFlags : uint32_t {
    MessageBoxOk = 0,
    MessageBoxIconError = 0x10,
};
// Blocks until dismissed where a display exists. Returns 1 (OK). "<caption>: <text>" goes to
// standard error first, then `details` (lines for whoever reads the log; not in the box). The
// box's text is wrapped to the screen's width. Once the box is gone the repaint set below runs,
// so that the box leaves nothing of itself on the window behind it.
int messageBox(const std::string& text, const std::string& caption, uint32_t flags,
               std::string_view details = {});
// What puts the show's picture back on its window after something covered it (nullptr: none).
// Nothing paints a window here but its owner, so a closed box's grey would stay until the
// next frame, which may never come while another box is up.
void setRepaint(void (*repaint)());

// `text` with each line longer than `columns` characters broken in two or more: after the last
// space that fits (the space itself dropped), else after the last '/', '\\' or ',' that fits, else
// at `columns`. Line breaks of the text stay; a `columns` of 0 leaves it as it is.
std::string wrapMessageText(std::string_view text, size_t columns);

// Milliseconds since an arbitrary origin, wrapping at 2^32.
uint32_t timeGetTime();
// Replaces the timer's source (nullptr restores the steady clock).
void setTimeSource(uint32_t (*source)());

void sleep(uint32_t milliseconds);

// The process's current working directory, without a trailing separator unless it is the root.
std::string currentDirectory();

// The cores this process may run on (its affinity mask, which taskset, a container or a cgroup's
// cpuset narrows), at least 1. std::thread::hardware_concurrency counts every core of the machine
// instead, so threads sized by it crowd one another on the few cores the process really has.
unsigned usableCores();

// The folder of the running executable (from /proc/self/exe, links resolved), without a trailing
// separator; empty when the system does not say.
std::string executableDirectory();

// The viewer's pictures folder: XDG_PICTURES_DIR of user-dirs.dirs (in $XDG_CONFIG_HOME, else
// ~/.config); empty when it is not set, is the home folder itself, or is not an existing folder.
std::string picturesDirectory();
// XDG_PICTURES_DIR as the text of a user-dirs.dirs file sets it ("$HOME/..." or an absolute
// path, in double quotes), with $HOME replaced by `home`; empty when the text does not set it.
std::string picturesDirectoryFrom(const std::string& userDirs, const std::string& home);

}  // namespace lv::os
