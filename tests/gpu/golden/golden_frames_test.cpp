// Golden frames of the show: every song position in the `goldenFrames` of a built row of the
// scene table, rendered at 320 x 180 the way lumenvale-capture renders a still (the real pack of
// this build, the show's start-up, the pre-roll at 30 frames a second from the start of the
// scene's window, renderFrame at the position's time, the read-back with alpha 255), compared
// with tests/golden/<source>_o<order>_r<row>.png within the tolerance of golden_image.h.
//
// After a change that is meant to alter the pictures, or for a row's new golden frames, rewrite
// the references with
//     LV_UPDATE_GOLDEN=1 ctest --preset asan -L golden      (or scripts/update-golden)
// and look at what changed before committing them. ctest runs each position in a process of its
// own; the pre-roll makes the picture the same in any order and in one process too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "golden_image.h"
#include "show/startup.h"
#include "show_capture.h"
#include "stage/scene_table.h"
#include "support/headless_show.h"

namespace {

constexpr int kWidth = 320;   // pixels
constexpr int kHeight = 180;  // pixels

struct GoldenFrame {
    std::string source;  // the row's source stem
    SongPosition at;
    std::string name() const {
        return source + "_o" + std::to_string(at.order) + "_r" + std::to_string(at.row);
    }
};

void PrintTo(const GoldenFrame& frame, std::ostream* out) {
    *out << frame.name();
}

std::vector<GoldenFrame> goldenFrames() {
    std::vector<GoldenFrame> frames;
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        for (const SongPosition& p : row.goldenFrames) frames.push_back({row.source, p});
    }
    return frames;
}

class GoldenFrames : public ::testing::TestWithParam<GoldenFrame> {
protected:
    static void SetUpTestSuite() {
        demoSettings.width = kWidth;
        demoSettings.height = kHeight;
        installCaptureClock();
        ASSERT_TRUE(lv::test::startHeadlessShow(kWidth, kHeight));
        capture = new ShowCapture(kDefaultGridFps);
    }
    static void TearDownTestSuite() {
        delete capture;
        capture = nullptr;
        runShutdown();
    }
    static ShowCapture* capture;
};
ShowCapture* GoldenFrames::capture = nullptr;

TEST_P(GoldenFrames, MatchesItsReference) {
    ASSERT_NE(capture, nullptr);
    const GoldenFrame& frame = GetParam();
    const uint32_t t = static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(frame.at));
    const std::vector<uint8_t> pixels = capture->frame(t);
    const std::string failure = golden::compareWithReference(frame.name(), kWidth, kHeight, pixels);
    EXPECT_TRUE(failure.empty()) << failure;
}

INSTANTIATE_TEST_SUITE_P(Show, GoldenFrames, ::testing::ValuesIn(goldenFrames()),
                         [](const ::testing::TestParamInfo<GoldenFrame>& info) {
                             return info.param.name();
                         });

// What the rows ask for is what a reviewer can look at: two or three frames inside the scene's
// own windows, and no reference left over from a position that is gone.
TEST(GoldenFrameList, BuiltRowsKeepFramesInsideTheirWindowsAndEveryReferenceIsOneOfThem) {
    std::set<std::string> expected;
    for (const SceneRow& row : sceneTable()) {
        if (!row.built()) {
            EXPECT_TRUE(row.goldenFrames.empty()) << row.className << " is not built";
            continue;
        }
        EXPECT_GE(row.goldenFrames.size(), 2u) << row.className;
        EXPECT_LE(row.goldenFrames.size(), 3u) << row.className;
        for (const SongPosition& p : row.goldenFrames) {
            const bool inside =
                std::any_of(row.windows.begin(), row.windows.end(), [&](const SceneSpan& w) {
                    const auto key = [](SongPosition s) {
                        return int64_t(s.order) * 0x10000 + (s.row == LastRow ? 0xFFFF : s.row);
                    };
                    return key(w.from) <= key(p) && key(p) <= key(w.to);
                });
            EXPECT_TRUE(inside) << row.className << " keeps (" << p.order << ", " << p.row
                                << "), outside its windows";
            EXPECT_NE(p.row, LastRow) << row.className << ": name the row";
            expected.insert(GoldenFrame{row.source, p}.name() + ".png");
        }
    }
    for (int step = 0; step < 8; ++step)
        expected.insert("loading_step" + std::to_string(step) + ".png");
    std::vector<std::filesystem::path> stale;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(LV_SOURCE_DIR) + "/tests/golden")) {
        if (!expected.count(entry.path().filename().string()))
            stale.push_back(entry.path());
    }
    for (const std::filesystem::path& file : stale) {
        // Rewriting the references also clears out those of positions that are gone.
        if (golden::updating()) {
            std::filesystem::remove(file);
            std::fprintf(stderr, "golden: removed %s\n", file.c_str());
            continue;
        }
        ADD_FAILURE() << file << " belongs to no golden frame of the scene table";
    }
}

}  // namespace
