// lumenvale-content: generates every asset of the show and writes the pack.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content.h"
#include "core/version.h"
#include "pack/pack_writer.h"

namespace {

// Only the pointer to the name is kept, so the text must outlive the registry, as a string literal
// does.
struct GeneratorEntry {
    const char* name;
    int order;
    GeneratorFn fn;
};
// `usage` is printed straight after the program's name, so it has to begin with the command's own
// word.
struct CommandEntry {
    const char* name;
    const char* usage;
    CommandFn fn;
};

// A static inside a function is built on its first call, so constructors of static objects in
// other source files can register here before main, whatever order they run in.
std::vector<GeneratorEntry>& generators() {
    static std::vector<GeneratorEntry> list;
    return list;
}
std::vector<CommandEntry>& commands() {
    static std::vector<CommandEntry> list;
    return list;
}

// PNG data is deflated already: LZMA takes a few per cent more off it, and decoding that costs
// the show's start-up more than any other entry (about 10 MB/s on one core, where the meshes
// decode at 50 to 60), so pictures go into the pack as they are, like the Ogg stream.
bool storedAsIs(const std::string& name) {
    // Compares from the end backwards and lowers only the name's letters, so "A.PNG" matches too.
    // The size test must come first, since std::equal reads four characters of the name.
    constexpr std::string_view png = ".png";
    return name.size() >= png.size() &&
           std::equal(png.rbegin(), png.rend(), name.rbegin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// On standard output when asked for (--help), on standard error after a bad command line.
void printUsage(FILE* to = stderr) {
    std::fprintf(to,
                 "usage: lumenvale-content build --assets DIR --out-dir DIR --pack FILE\n"
                 "           [--only NAME[,NAME...]]  generate the show's assets and the pack\n");
    for (const CommandEntry& c : commands())
        std::fprintf(to, "       lumenvale-content %s\n", c.usage);
    std::fprintf(to, "       lumenvale-content --help | --version\n");
}

// argv[0] is the command word itself, so options start at 1. Bad options throw
// std::invalid_argument, which main answers with the usage text; failures while writing throw
// std::runtime_error.
int runBuild(int argc, char** argv) {
    ContentContext context;
    std::string outDir;
    std::string packPath;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not read it as an option; the next argument is
        // taken as it stands.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(what) + " needs a value");
            return argv[++i];
        };
        if (arg == "--assets") {
            context.assetsDir = value("--assets");
        } else if (arg == "--out-dir") {
            outDir = value("--out-dir");
        } else if (arg == "--pack") {
            packPath = value("--pack");
        } else if (arg == "--only") {
            std::string list = value("--only");
            size_t start = 0;
            // Empty items are skipped: "a,,b" gives a and b. Repeated --only options add up, and
            // if no name results every generator runs.
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                if (comma > start)
                    only.insert(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    if (context.assetsDir.empty() || (outDir.empty() && packPath.empty()))
        throw std::invalid_argument("build needs --assets and --out-dir or --pack");

    // Registration order can depend on how the program was linked; sorting by order, then by name,
    // makes the sequence of generators repeatable.
    std::vector<GeneratorEntry> list = generators();
    std::sort(list.begin(), list.end(), [](const GeneratorEntry& a, const GeneratorEntry& b) {
        return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
    });
    std::vector<ContentFile> files;
    for (const GeneratorEntry& g : list) {
        if (!only.empty() && !only.count(g.name))
            continue;
        g.fn(context, files);
    }
    std::set<std::string> seen;
    std::vector<PackInput> inputs;
    for (ContentFile& f : files) {
        // Names must be unique across all generators, since a second file would overwrite the
        // first in the output directory.
        if (!seen.insert(f.name).second)
            throw std::runtime_error("two generators made " + f.name);
        if (!outDir.empty() && !writeFile(outDir + "/" + f.name, f.bytes))
            throw std::runtime_error("cannot write " + outDir + "/" + f.name);
        // The bytes are moved out here, so the loose file has to be written before this. Files
        // already written stay on disk if a later one fails, while the pack is started only after
        // all have passed.
        inputs.push_back({f.name, std::move(f.bytes), f.store || storedAsIs(f.name)});
    }
    if (!packPath.empty()) {
        std::string error;
        if (!writePack(packPath, inputs, &error))
            throw std::runtime_error(error);
        std::fprintf(stderr, "lumenvale-content: wrote %zu entries to %s\n", inputs.size(),
                     packPath.c_str());
    }
    return 0;
}

}  // namespace

ContentGenerator::ContentGenerator(const char* name, int order, GeneratorFn fn) {
    generators().push_back({name, order, fn});
}

ContentCommand::ContentCommand(const char* name, const char* usage, CommandFn fn) {
    commands().push_back({name, usage, fn});
}

// Replaces an existing file but creates no directories. A failed open needs no test of its own:
// the stream is then in a failed state, the write does nothing and the result is false.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Unlike writeFile this throws when the file cannot be opened. The stream-buffer iterators read
// raw bytes without skipping white space; an empty file gives an empty vector.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> toBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Exit status is 0 for success, 1 for a failure while working and 2 for a bad command line; a
// registered command returns its own.
int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("lumenvale-content %s\n", kShowVersion);
        return 0;
    }
    try {
        // Tested before the registry, so a registered command named "build" would not be reached.
        // Either way the callee sees its own word as argv[0].
        if (std::strcmp(argv[1], "build") == 0)
            return runBuild(argc - 1, argv + 1);
        for (const CommandEntry& c : commands())
            if (std::strcmp(argv[1], c.name) == 0)
                return c.fn(argc - 1, argv + 1);
        std::fprintf(stderr, "lumenvale-content: unknown command %s\n", argv[1]);
        printUsage();
        return 2;
    } catch (const std::invalid_argument& e) {
        // This handler has to stand before the one for std::exception, its base class, which would
        // otherwise catch these too. An invalid_argument that escapes a generator or command also
        // ends here, with the usage text.
        std::fprintf(stderr, "lumenvale-content: %s\n", e.what());
        printUsage();
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenvale-content: %s\n", e.what());
        return 1;
    }
}
