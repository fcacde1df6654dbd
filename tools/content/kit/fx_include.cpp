/*
 * Replaces each include line of an effect's source with the named file's text, recursively, giving
 * one self-contained string. Every call starts with a fresh Expander, so the record of files
 * already expanded lasts for one effect only. A malformed line, a missing file or a cycle throws,
 * with the file and line number in the message.
 */
#include "kit/fx_include.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kit {

namespace {

struct Expander {
    std::filesystem::path dir;
    std::set<std::string> done;      // files already expanded into this effect
    std::vector<std::string> stack;  // files being expanded, outermost first

    std::string expand(const std::string& source, const std::string& fileName) {
        stack.push_back(fileName);
        std::string out;
        std::istringstream lines(source);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            const size_t start = line.find_first_not_of(" \t");
            // Only blanks may precede the directive, so an include behind a line comment is copied
            // through as text.
            if (start == std::string::npos || line.compare(start, 8, "#include") != 0) {
                out += line + "\n";
                continue;
            }
            const std::string where = fileName + ":" + std::to_string(number) + ": ";
            const size_t open = line.find('"', start + 8);
            // A missing opening quote also leaves close at npos, so one test catches either
            // missing quote. The carriage return is tolerated because files are read in binary and
            // may keep CRLF endings.
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos ||
                line.find_first_not_of(" \t\r", close + 1) != std::string::npos)
                throw std::runtime_error(where + "an include reads #include \"NAME.fxh\"");
            const std::string name = line.substr(open + 1, close - open - 1);
            if (name.empty() || name.find('/') != std::string::npos ||
                name.find('\\') != std::string::npos || name == "." || name == "..")
                throw std::runtime_error(where + "cannot include \"" + name +
                                         "\": a shared file is named without a folder");
            // This must come before the check of done: an included file enters done before it is
            // expanded, so the other order would silently skip a cycle instead of reporting it.
            for (const std::string& open : stack) {
                if (open == name)
                    throw std::runtime_error(where + "cannot include \"" + name +
                                             "\": it includes itself through " + fileName);
            }
            // A file reached by two routes is expanded at the first and contributes nothing at the
            // second, so its definitions are not repeated.
            if (!done.insert(name).second)
                continue;
            const std::filesystem::path path = dir / name;
            std::ifstream in(path, std::ios::binary);
            if (!in)
                throw std::runtime_error(where + "cannot include \"" + name +
                                         "\": " + path.string() + " does not exist");
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            // Every copied line gets a newline, so the end marker starts its own line even when
            // the file's last line lacks one.
            out += "// ---- " + name + "\n" + expand(text, name) + "// ---- end of " + name + "\n";
        }
        stack.pop_back();
        return out;
    }
};

}  // namespace

std::string expandIncludes(const std::string& source, const std::string& fileName,
                           const std::filesystem::path& includeDir) {
    Expander e{includeDir, {}, {}};
    return e.expand(source, fileName);
}

}  // namespace kit
