/*
 * Turns the command line into a CaptureOptions and does the integer arithmetic that maps frame
 * numbers to show times. Parsing has two stages: a loop reads and range-checks one option at a
 * time, then a run of checks refuses combinations that do not fit the kind of capture asked for.
 * --help, --version and --join return from inside the loop and skip those checks. The frame
 * functions keep no state, so separate processes given the same options work out the same frames.
 */
#include "capture_options.h"

#include <cctype>
#include <cstring>

#include "platform/cli/options.h"

namespace {

using lv::cli::parseWhole;

// Both limits are inclusive: 16x16 passes and 15x16 does not. The outputs are already written when
// the range check fails, so the caller must not use them after false.
bool parseSize(const std::string& text, int* width, int* height) {
    return lv::cli::parseWxH(text, width, height) && *width >= 16 && *height >= 16 &&
           *width <= 8192 && *height <= 8192;
}

}  // namespace

// The text is a string literal, so the caller must not free it. Its sizes and limits are typed by
// hand and have to follow the constants in the header and the ranges checked in
// parseCaptureOptions.
const char* captureUsage() {
    return "usage: lumenvale-capture [--size WxH] [--fps N] --at MS[,MS...] --out-dir DIR\n"
           "       lumenvale-capture [--size WxH] --fps N [--from MS] [--to MS] [--png-frames]\n"
           "                         --out FILE\n"
           "                         [--jobs N | --segment K/N] [--no-sound]\n"
           "       lumenvale-capture [--size WxH] [--fps N] --sheet FILE\n"
           "       lumenvale-capture --join OUT SEGMENT...\n"
           "\n"
           "Renders the show offscreen from lumenvale.salad, looked for in the working\n"
           "directory, then beside this program, then in the installed data folder.\n"
           "  --size WxH    picture size in pixels (default 1280x720); with --sheet the size of\n"
           "                one tile's picture (default 256x144, at most 1280x720)\n"
           "  --at MS,...   show times in milliseconds: one PNG each (opaque), written to\n"
           "                --out-dir; each is the frame a video at --fps (default 30) gives at\n"
           "                that time, since the scenes are first replayed at that rate from the\n"
           "                start of their window\n"
           "  --fps N       frames a second of a video from --from to --to (ms of show time;\n"
           "                default the whole track); FILE.mp4 or FILE.mkv with its sound when\n"
           "                the ffmpeg command is installed, else a numbered PNG sequence and a\n"
           "                WAV of the same span beside FILE\n"
           "  --png-frames  the PNG sequence and the WAV even when ffmpeg is installed\n"
           "  --jobs N      render the video as N consecutive spans in parallel processes and\n"
           "                join them (default: one a core, as many as memory allows); every\n"
           "                frame is the one a single process gives\n"
           "  --segment K/N render only the K-th of N equal spans of the video (K from 1), to be\n"
           "                joined with --join: the same frames as --jobs N renders there\n"
           "  --no-sound    the picture alone: no sound track, no WAV\n"
           "  --join OUT SEGMENT...\n"
           "                join segment videos in order into OUT, the picture copied as it is\n"
           "  --sheet FILE  a storyboard as one PNG: a frame from the middle of every order of\n"
           "                the song (on the --fps grid), 11 tiles a row, each captioned with the\n"
           "                order, the scene (grey: not built yet; - for none) and the show time\n"
           "  --help        this text\n"
           "  --version     the version\n";
}

bool videoContainerKnown(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "out.d/clip" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the step through unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"mp4", "mkv", "mov", "m4v"}) {
        if (extension == known)
            return true;
    }
    return false;
}

// Expects a default-constructed `options`: --at and --join append to its vectors, and the later
// checks read untouched defaults as "not given". After false, the fields parsed so far stay set. A
// repeated single-value option keeps its last value. startJob builds a command line from --size,
// --fps, --from, --to, --segment, --no-sound, --png-frames and --out, so changing one of these
// here means changing it there too.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error) {
    // These record that an option was given where its value cannot tell: --from 0 equals the
    // default, yet is still refused with --at.
    bool haveFrom = false, haveTo = false, haveSize = false;
    // A new option that takes a value needs an entry here as well as a branch below; without the
    // entry it is refused as unknown before the branch is reached.
    static const char* const kValued[] = {"--size", "--at",  "--out-dir", "--fps",  "--from",
                                          "--to",   "--out", "--sheet",   "--jobs", "--segment"};
    bool haveJobs = false;
    for (int i = 1; i < argc; ++i) {
        // --opt=value is --opt value.
        lv::cli::Word word = lv::cli::splitWord(argv[i]);
        const std::string& arg = word.name;
        if (arg == "--help" || arg == "-h" || arg == "--png-frames" || arg == "--no-sound" ||
            arg == "--version") {
            if (!lv::cli::refuseValue(word, error))
                return false;
            if (arg == "--png-frames") {
                options->pngFrames = true;
                continue;
            }
            if (arg == "--no-sound") {
                options->noSound = true;
                continue;
            }
            (arg == "--version" ? options->version : options->help) = true;
            // Words after --help or --version are not looked at, while a bad word before them has
            // already failed.
            return true;
        }
        if (arg == "--join") {
            // The output, then every remaining word is a segment.
            if (i + 2 >= argc) {
                *error = "--join wants the output file and at least one segment";
                return false;
            }
            if (!word.value.empty()) {
                *error = "--join takes its files as separate words";
                return false;
            }
            options->outFile = argv[i + 1];
            for (int k = i + 2; k < argc; ++k) options->joinInputs.push_back(argv[k]);
            // Only position 1 is accepted, since anything earlier was another option. Words after
            // it cannot be options either: they have all been taken as segment names.
            if (i != 1) {
                *error = "--join takes no other options";
                return false;
            }
            if (!videoContainerKnown(options->outFile)) {
                *error = "--join writes a .mp4, .mkv, .mov or .m4v file, not " + options->outFile;
                return false;
            }
            // Going on to the checks below would fail, because fps is still 0 here.
            return true;
        }
        bool known = false;
        for (const char* name : kValued) known |= arg == name;
        if (!known) {
            *error =
                arg.rfind("-", 0) == 0 ? "unknown option " + arg : "unexpected argument " + arg;
            return false;
        }
        // Takes `i` by address so that a value given as its own word can be stepped over.
        if (!lv::cli::takeValue(&word, argc, argv, &i, error))
            return false;
        const std::string& value = word.value;
        if (arg == "--size") {
            if (!parseSize(value, &options->width, &options->height)) {
                *error = "--size wants WxH between 16x16 and 8192x8192, not " + value;
                return false;
            }
            haveSize = true;
        } else if (arg == "--at") {
            size_t start = 0;
            // The <= lets an empty last piece reach parseWhole too, as in "100,". For "0,500" the
            // pieces start at 0 and 2; the second ends at size 5, start becomes 6 and the loop
            // stops. Order and duplicates are kept.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos)
                    comma = value.size();
                uint32_t t = 0;
                if (!parseWhole(value.substr(start, comma - start), &t)) {
                    *error = "--at wants milliseconds separated by commas, not " + value;
                    return false;
                }
                options->stillTimes.push_back(t);
                start = comma + 1;
            }
        } else if (arg == "--out-dir") {
            options->outDir = value;
        } else if (arg == "--fps") {
            // The lower limit keeps 0 free to mean "not given", and frameTime divides by this
            // number.
            if (!parseWhole(value, &options->fps) || options->fps < 1 || options->fps > 240) {
                *error = "--fps wants a whole number from 1 to 240, not " + value;
                return false;
            }
        } else if (arg == "--from") {
            if (!parseWhole(value, &options->fromMs)) {
                *error = "--from wants milliseconds, not " + value;
                return false;
            }
            haveFrom = true;
        } else if (arg == "--to") {
            // toMs is a signed 64-bit field with -1 for the end of the track. Reading into 32
            // unsigned bits first means no given time can turn into that marker.
            uint32_t to = 0;
            if (!parseWhole(value, &to)) {
                *error = "--to wants milliseconds, not " + value;
                return false;
            }
            options->toMs = to;
            haveTo = true;
        } else if (arg == "--out") {
            options->outFile = value;
        } else if (arg == "--jobs") {
            // 0 is kept for "let the machine decide", so it cannot be asked for by hand.
            if (!parseWhole(value, &options->jobs) || options->jobs < 1 || options->jobs > 256) {
                *error = "--jobs wants a whole number from 1 to 256, not " + value;
                return false;
            }
            haveJobs = true;
        } else if (arg == "--segment") {
            const size_t slash = value.find('/');
            int k = 0, n = 0;
            // The test for a missing slash must come first: npos + 1 wraps to 0, and the whole
            // text would be parsed as N. "3/8" gives k = 3 and n = 8; "9/8" is refused. N of at
            // least 1 lets segmentCount > 0 stand for "a segment was asked for".
            if (slash == std::string::npos || !parseWhole(value.substr(0, slash), &k) ||
                !parseWhole(value.substr(slash + 1), &n) || n < 1 || n > 10000 || k < 1 || k > n) {
                *error = "--segment wants K/N with 1 <= K <= N <= 10000, not " + value;
                return false;
            }
            options->segmentIndex = k;
            options->segmentCount = n;
        } else if (arg == "--sheet") {
            // An empty name would later read as no sheet at all, since the mode is chosen by
            // whether sheetFile is empty.
            if (value.empty()) {
                *error = "--sheet wants a file name";
                return false;
            }
            options->sheetFile = value;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    const bool stills = !options->stillTimes.empty();
    const bool sheet = !options->sheetFile.empty();
    if (stills && sheet) {
        *error = "--at and --sheet cannot be used together";
        return false;
    }
    // Past this point, a run with neither stills nor a sheet has a frame rate of at least 1 and
    // counts as a video.
    if (!stills && !sheet && options->fps == 0) {
        *error = "nothing to do: give --at, --fps or --sheet";
        return false;
    }
    if (stills && (options->outDir.empty() || !options->outFile.empty() || haveFrom || haveTo ||
                   options->pngFrames)) {
        *error = "--at needs --out-dir (and no --out, --from, --to or --png-frames)";
        return false;
    }
    if (sheet && (!options->outDir.empty() || !options->outFile.empty() || haveFrom || haveTo ||
                  options->pngFrames)) {
        *error = "--sheet takes no --out-dir, --out, --from, --to or --png-frames";
        return false;
    }
    if (sheet) {
        // The defaults in `options` are a video's size, so a sheet replaces them unless --size was
        // given. The tile limit therefore only concerns a given size: 1280x720 passes, 1281x720
        // does not.
        if (!haveSize) {
            options->width = kDefaultTileWidth;
            options->height = kDefaultTileHeight;
        } else if (options->width > kMaxTileWidth || options->height > kMaxTileHeight) {
            *error = "--sheet tiles are at most 1280x720";
            return false;
        }
    }
    if (options->video() && (options->outFile.empty() || !options->outDir.empty())) {
        *error = "--fps needs --out FILE (and no --out-dir)";
        return false;
    }
    // video() is also true when nothing else was chosen, which is why this comes after the checks
    // on stills and sheets.
    if ((haveJobs || options->segmentCount > 0 || options->noSound) && !options->video()) {
        *error = "--jobs, --segment and --no-sound are for a video (--fps and --out)";
        return false;
    }
    if (haveJobs && options->segmentCount > 0) {
        *error = "--jobs and --segment cannot be used together";
        return false;
    }
    // Without haveTo the default of -1 would fail this for every open-ended video. Both sides
    // compare as 64-bit signed values. Whether --from lies past the track's end is found out in
    // videoSpan, which knows the length.
    if (haveTo && options->toMs <= options->fromMs) {
        *error = "--to must be later than --from";
        return false;
    }
    return true;
}

// Rounds down: at 30 fps, frames 1, 2 and 3 are at 33, 66 and 100 ms. Multiplying before dividing
// avoids drift, as steps of 33 ms would put frame 30 at 990 instead of 1000. `fps` must not be 0.
uint32_t frameTime(uint64_t frame, int fps) {
    return static_cast<uint32_t>(frame * 1000u / static_cast<uint64_t>(fps));
}

FrameSpan framesBetween(uint32_t fromMs, uint32_t toMs, int fps) {
    // The first frame whose time is at or after fromMs: ceil(fromMs * fps / 1000).
    const uint64_t f = static_cast<uint64_t>(fps);
    FrameSpan span;
    // Widened before multiplying: at 240 fps a 32-bit product would wrap from 17895698 ms on.
    // Rounding up is the counterpart of frameTime rounding down: 34 ms at 30 fps gives frame 2, at
    // 66 ms, because frame 1 is at 33.
    span.first = (static_cast<uint64_t>(fromMs) * f + 999u) / 1000u;
    // The same formula gives the first frame outside the span, so spans that meet at a time share
    // no frame. From 100 to 200 ms at 30 fps, first is 3 and end is 6: frames at 100, 133 and 166
    // ms.
    const uint64_t end = (static_cast<uint64_t>(toMs) * f + 999u) / 1000u;
    // The subtraction is unsigned and would wrap if toMs came before fromMs. A short span can also
    // be empty: 40 to 60 ms at 30 fps gives 2 for both ends.
    span.count = end > span.first ? end - span.first : 0;
    return span;
}

// Needs 1 <= index <= count, which the --segment check ensures; index 0 would wrap when made
// unsigned.
FrameSpan segmentOf(FrameSpan whole, int index, int count) {
    const uint64_t n = static_cast<uint64_t>(count);
    const uint64_t k = static_cast<uint64_t>(index - 1);
    const uint64_t begin = whole.count * k / n;
    // This is the next segment's begin, so neighbours meet without gap or overlap, and the last
    // one ends exactly at whole.count. Ten frames in three segments are cut at 0, 3, 6 and 10.
    // With more segments than frames some are empty: two frames in three are cut at 0, 0, 1 and 2,
    // and captureVideo refuses the empty first one.
    const uint64_t end = whole.count * (k + 1) / n;
    return FrameSpan{whole.first + begin, end - begin};
}
