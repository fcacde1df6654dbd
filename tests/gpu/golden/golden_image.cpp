/*
 * Turns a rendered picture into a verdict string, where an empty one means pass.
 * compareWithReference checks the buffer's size, then either stores the picture as the new
 * reference or reads, decodes and compares the old one. writeFailure runs while the failure
 * message is being put together, so the evidence is on disk by the time the caller prints it. No
 * state is kept between calls apart from the files.
 */
#include "golden_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/image/image.h"

namespace fs = std::filesystem;

namespace golden {

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does;
// compareWithReference reports both as a missing reference.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Absolute, so the paths in a failure message still lead to the files from another directory.
fs::path failureDir() {
    return fs::absolute("golden-failures");
}

// Writes <name>.actual.png (and <name>.diff.png when there is a reference of the same size);
// returns a sentence naming them.
std::string writeFailure(const std::string& name, int width, int height,
                         const std::vector<uint8_t>& actual,
                         const std::vector<uint8_t>* reference) {
    // The error_code overload does not throw. If the directory cannot be made, writePng fails next
    // and the returned sentence says so.
    std::error_code ec;
    fs::create_directories(failureDir(), ec);
    const fs::path actualPath = failureDir() / (name + ".actual.png");
    std::string written = "actual picture: " + actualPath.string();
    if (!lv::image::writePng(actualPath.string(), width, height, actual.data()))
        written = "cannot write " + actualPath.string();
    // The loop reads the reference at the actual picture's offsets, so a caller may pass one only
    // after checking that the sizes agree.
    if (reference) {
        std::vector<uint8_t> diff(actual.size());
        for (size_t i = 0; i < actual.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(actual[i + c] - (*reference)[i + c]));
            // The weights add up to 256, so a shift by 8 would give plain grey; 10 also divides by
            // four. White becomes 65280 >> 10 = 63, dark enough for the marks to stand out.
            const uint8_t grey = static_cast<uint8_t>(
                (actual[i] * 77 + actual[i + 1] * 150 + actual[i + 2] * 29) >> 10);
            uint8_t* p = &diff[i];
            p[0] = p[1] = p[2] = grey;
            if (d > kChannelTolerance) {
                p[0] = 255;
                p[1] = p[2] = 40;
            } else if (d > 0) {
                // With a tolerance of 8 the brightest case is 63 + 64 + 16 * 8 = 255, which just
                // fits; the min matters once the tolerance is raised.
                p[1] = static_cast<uint8_t>(std::min(255, grey + 64 + 16 * d));
            }
            p[3] = 255;
        }
        const fs::path diffPath = failureDir() / (name + ".diff.png");
        if (lv::image::writePng(diffPath.string(), width, height, diff.data()))
            written += ", difference picture: " + diffPath.string();
    }
    return written;
}

}  // namespace

std::string referencePath(const std::string& name) {
    return std::string(LV_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

bool updating() {
    const char* value = std::getenv("LV_UPDATE_GOLDEN");
    return value && std::string(value) == "1";
}

std::string compareWithReference(const std::string& name, int width, int height,
                                 const std::vector<uint8_t>& rgba) {
    const std::string path = referencePath(name);
    // Comes before the update branch, so a buffer of the wrong size cannot become a reference. 320
    // x 180 needs 230400 bytes.
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return name + ": the picture has " + std::to_string(rgba.size()) + " bytes, not " +
               std::to_string(width) + " x " + std::to_string(height) + " x 4";
    if (updating()) {
        if (!lv::image::writePng(path, width, height, rgba.data()))
            return "cannot write the reference " + path;
        std::fprintf(stderr, "golden: wrote %s\n", path.c_str());
        return "";
    }

    const std::vector<uint8_t> bytes = readFile(path);
    const std::string update = " (LV_UPDATE_GOLDEN=1 ctest --preset asan -L golden rewrites it)";
    if (bytes.empty())
        return "no reference " + path + update + "; " +
               writeFailure(name, width, height, rgba, nullptr);
    lv::image::RgbaImage reference;
    std::string error;
    if (!lv::image::decodeRgba(bytes.data(), bytes.size(), &reference, &error))
        return path + " does not decode: " + error;
    // Has to precede the loop below, which indexes both pictures with one offset.
    if (reference.width != width || reference.height != height)
        return path + " is " + std::to_string(reference.width) + " x " +
               std::to_string(reference.height) + ", the picture " + std::to_string(width) + " x " +
               std::to_string(height) + update + "; " +
               writeFailure(name, width, height, rgba, nullptr);

    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(rgba[i + c] - reference.pixels[i + c]));
        largest = std::max(largest, d);
        // A pixel counts once, by its worst colour channel; alpha is not compared. A distance of
        // exactly 8 is still within the tolerance.
        differing += d > kChannelTolerance ? 1 : 0;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    const double share = static_cast<double>(differing) / static_cast<double>(pixels);
    // At 320 x 180 there are 57600 pixels, so 576 differing ones pass and 577 fail.
    if (share <= kMaxDifferingShare)
        return "";
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  ": %zu of %zu pixels (%.2f%%, at most %.2f%% may) differ by more than %d "
                  "levels, by up to %d",
                  differing, pixels, 100.0 * share, 100.0 * kMaxDifferingShare, kChannelTolerance,
                  largest);
    return name + figures + " from " + path + update + "; " +
           writeFailure(name, width, height, rgba, &reference.pixels);
}

}  // namespace golden
