// The effect sources: every file of assets/effects/, packed under its own file name, with the
// shared code of assets/effects/include/ expanded into it (kit/fx_include.h).
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "content.h"
#include "kit/fx_include.h"

namespace {

void makeEffects(const ContentContext& context, std::vector<ContentFile>& out) {
    const std::filesystem::path dir = std::filesystem::path(context.assetsDir) / "effects";
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("no effect sources in " + dir.string());
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    }
    // Directory order is the file system's; sorting keeps the pack's bytes the same every run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        ContentFile file;
        file.name = path.filename().string();
        const std::vector<uint8_t> raw = readFileBytes(path.string());
        file.bytes = toBytes(
            kit::expandIncludes(std::string(raw.begin(), raw.end()), file.name, dir / "include"));
        out.push_back(std::move(file));
    }
}

const ContentGenerator g("effects", 20, makeEffects);

}  // namespace
