/*
 * Turns the program's arguments into a CommandLine, and that into the DemoSettings for a start
 * without the dialog. parseCommandLine walks argv once, sets plain switches through one shared
 * pointer and passes the text of --mode and --start to helpers that check the syntax first and the
 * range second. The first problem ends the parse with false and a message in error, while fields
 * set by earlier words keep their values. skipsDialog then tells whether the line replaces the
 * dialog, and settingsFromCommandLine fills in what the line left open.
 */
#include "app/command_line.h"

#include <cstring>

#include "platform/cli/options.h"

namespace {

using lv::cli::parseWhole;

// On a range failure size already holds the refused numbers, so callers pass a local and copy it
// only on success.
bool parseMode(const std::string& text, DisplaySize* size, std::string* error) {
    if (!lv::cli::parseWxH(text, &size->width, &size->height)) {
        *error = "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"" + text + "\"";
        return false;
    }
    // Both limits are inclusive: 16x16 and 16384x16384 pass, 15x720 does not.
    if (size->width < kMinModeSide || size->height < kMinModeSide || size->width > kMaxModeSide ||
        size->height > kMaxModeSide) {
        *error = "--mode " + text + ": each side must be " + std::to_string(kMinModeSide) + " to " +
                 std::to_string(kMaxModeSide) + " pixels";
        return false;
    }
    return true;
}

bool parseStart(const std::string& text, SongPosition* start, std::string* error) {
    const size_t colon = text.find(':');
    // Without a colon, find returns npos and substr takes the whole text, so "12" gives order 12
    // and the row falls back to "0". "12:32" splits into 12 and 32.
    const std::string order = text.substr(0, colon);
    const std::string row = colon == std::string::npos ? "0" : text.substr(colon + 1);
    if (!parseWhole(order, &start->order) || !parseWhole(row, &start->row)) {
        *error = "--start wants ORDER or ORDER:ROW, such as 12 or 12:32, not \"" + text + "\"";
        return false;
    }
    if (start->order < 0 || start->order >= kOrderCount) {
        *error =
            "--start " + text + ": the song's orders are 0 to " + std::to_string(kOrderCount - 1);
        return false;
    }
    // The row is held only to kMaxRows, the same limit for every order.
    if (start->row < 0 || start->row >= kMaxRows) {
        *error = "--start " + text + ": rows are 0 to " + std::to_string(kMaxRows - 1);
        return false;
    }
    return true;
}

}  // namespace

bool CommandLine::skipsDialog() const {
    // mode and start count by presence, not by value: --start 0 skips the dialog although it names
    // the default position.
    return windowed || fullscreen || noMusic || mode.has_value() || start.has_value();
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        lv::cli::Word word = lv::cli::splitWord(argv[i]);
        const std::string& option = word.name;
        // Stays null when the word is not a plain switch, which sends it on to the options that
        // take a value.
        bool* flag = nullptr;
        if (option == "--help" || option == "-h")
            flag = &line->help;
        else if (option == "--version")
            flag = &line->version;
        else if (option == "--windowed")
            flag = &line->windowed;
        else if (option == "--fullscreen")
            flag = &line->fullscreen;
        else if (option == "--no-music")
            flag = &line->noMusic;
        else if (option == "--loop")
            flag = &line->loop;
        if (flag != nullptr) {
            // A switch with a value attached, such as --loop=1, ends the parse before the flag is
            // set.
            if (!lv::cli::refuseValue(word, error))
                return false;
            *flag = true;
            continue;
        }
        // Unknown words are turned away before takeValue can use up the argument after them. This
        // list also lets the last else below stand for --start alone, so a new option with a value
        // needs an entry here and a branch of its own.
        if (option != "--mode" && option != "--pack" && option != "--start" &&
            option != "--display") {
            *error = option.rfind('-', 0) == 0 ? "unknown option " + option
                                               : "unexpected argument \"" + option + "\"";
            return false;
        }
        // Takes the address of i because the value may be the next argument, which the loop must
        // then step over: --mode 1280x720 is two words, --mode=1280x720 is one.
        if (!lv::cli::takeValue(&word, argc, argv, &i, error))
            return false;
        const std::string& value = word.value;
        if (option == "--mode") {
            DisplaySize size;
            if (!parseMode(value, &size, error))
                return false;
            line->mode = size;
        } else if (option == "--pack") {
            // An empty name is refused because an empty packFile means the search.
            if (value.empty()) {
                *error = "--pack needs a file name";
                return false;
            }
            line->packFile = value;
        } else if (option == "--display") {
            // The number is parsed straight into line->display, so --display 64 returns false with
            // 64 left in the field. Callers should not use the line after a failure.
            if (!parseWhole(value, &line->display) || line->display < 0 ||
                line->display > kMaxDisplayIndex) {
                *error =
                    "--display wants a monitor number from 0, such as 1, not \"" + value + "\"";
                return false;
            }
        } else {
            SongPosition start{0, 0};
            if (!parseStart(value, &start, error))
                return false;
            line->start = start;
        }
    }
    // Checked after the loop so that the order of the two switches does not matter.
    if (line->windowed && line->fullscreen) {
        *error = "--windowed and --fullscreen exclude each other";
        return false;
    }
    return true;
}

DemoSettings settingsFromCommandLine(const CommandLine& line, DisplaySize desktop) {
    DemoSettings settings;
    // A given mode wins over the desktop. The desktop counts only when both sides are positive, so
    // 1920x0 also leaves the default size.
    if (line.mode) {
        settings.width = line.mode->width;
        settings.height = line.mode->height;
    } else if (desktop.width > 0 && desktop.height > 0) {
        settings.width = desktop.width;
        settings.height = desktop.height;
    }
    settings.refreshRate = 0;
    // Full screen follows from the absence of --windowed; --fullscreen itself matters only to
    // skipsDialog and the check for the conflicting pair.
    settings.fullscreen = !line.windowed;
    settings.music = !line.noMusic;
    return settings;
}

// The order range 0 to 65 is typed into this text, while parseStart takes its limit from
// kOrderCount, so a change to one needs the other.
const char* commandLineUsage() {
    return "usage: lumenvale [options]\n"
           "\n"
           "Plays the show. With no options a setup dialog asks for the display mode, windowed\n"
           "or full screen, and music on or off. Any of --mode, --windowed, --fullscreen,\n"
           "--no-music and --start skips the dialog; what they leave open takes its default\n"
           "(the desktop's size, full screen, music on, from the start).\n"
           "\n"
           "  --mode WxH         display mode in pixels, such as 1280x720 (full screen: the\n"
           "                     closest mode the display has)\n"
           "  --windowed         in a window\n"
           "  --fullscreen       full screen (the default)\n"
           "  --no-music         without the music; the show runs on the system timer for 267 s\n"
           "  --start ORDER[:ROW]  begin at that song position (orders 0 to 65, rows from 0):\n"
           "                     the music starts there and the show's clock with it\n"
           "  --loop             start again from the beginning at the end instead of quitting\n"
           "  --display N        the monitor to play on (0 = the first); the setup dialog lists\n"
           "                     its modes\n"
           "  --pack FILE        read the pack from FILE instead of looking for lumenvale.salad\n"
           "                     in the working directory, then beside the program, then in\n"
           "                     the installed data folder\n"
           "  --version          print the version and exit\n"
           "  --help             this text\n"
           "--opt=value works as --opt value.\n"
           "\n"
           "Keys while the show plays:\n"
           "  Escape             quit\n"
           "  m                  mute and unmute the music\n"
           "  Space              pause and resume (music and picture together)\n"
           "  Left, Right        one order back, one order forward\n"
           "  Home               back to the start\n"
           "  F1, Tab            show and hide the overlay: order:row, scene, frame rate and time\n"
           "  F11, Alt+Enter     switch between a window and full screen\n"
           "  F12                save the frame as a PNG (in the pictures folder, else the\n"
           "                     working directory); standard error says where\n"
           "Exit codes: 0 at the show's end, on Escape, on closing the window or Cancel; 1 when\n"
           "no graphics device can be created or no display opens; 2 for a bad command line\n"
           "(checked before any window opens); 255 (-1) when the pack\n"
           "or an entry is missing or damaged, an effect does not compile, a render target\n"
           "cannot be made, or the sound system fails.\n";
}
