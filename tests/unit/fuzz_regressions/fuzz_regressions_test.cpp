// The crash inputs the fuzzers found (tests/fuzz/regressions/<target>/), each fed once to the
// entry point that crashed on it. Under the asan preset a crash, a sanitizer report or a leak
// outside scripts/lsan.supp fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanThroughItsTarget) {
    const fs::path root = fs::path(LV_SOURCE_DIR) / "tests/fuzz/regressions";
    size_t fed = 0;
    for (size_t t = 0; t < lv::fuzz::kTargetCount; ++t) {
        const lv::fuzz::Target& target = lv::fuzz::kTargets[t];
        const fs::path folder = root / target.name;
        if (!fs::is_directory(folder))
            continue;
        std::vector<fs::path> inputs;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename() != ".gitkeep")
                inputs.push_back(e.path());
        std::sort(inputs.begin(), inputs.end());
        for (const fs::path& input : inputs) {
            SCOPED_TRACE(target.name + std::string("/") + input.filename().string());
            const std::vector<uint8_t> bytes = readAll(input);
            target.run(bytes.data(), bytes.size());
            ++fed;
        }
    }
    // The Ogg decoder's header leak is kept there: the folder is never empty.
    EXPECT_GT(fed, 0u);
}

TEST(FuzzRegressions, EveryTargetHasItsFolderAndEmptyInputIsHarmless) {
    for (size_t t = 0; t < lv::fuzz::kTargetCount; ++t) {
        const lv::fuzz::Target& target = lv::fuzz::kTargets[t];
        EXPECT_TRUE(
            fs::is_directory(fs::path(LV_SOURCE_DIR) / "tests/fuzz/regressions" / target.name))
            << target.name;
        const uint8_t none = 0;
        target.run(&none, 0);
        target.run(&none, 1);
    }
}

}  // namespace
