// The pack and the song of this build, read once for every test of a suite: the base of the
// fixtures that run the real lumenvale-capture, which need the song's times to pick their spans.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/pattern_sync.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"

class BuildPackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pack = std::make_unique<ResourcePack>(std::string(LV_BINARY_DIR) + "/lumenvale.salad");
        PackEntry& entry = pack->find(kPatternDataEntry);
        sync = std::make_unique<PatternSync>(entry.data, entry.size);
    }
    static void TearDownTestSuite() {
        sync.reset();
        pack.reset();
    }

    static inline std::unique_ptr<ResourcePack> pack;
    static inline std::unique_ptr<PatternSync> sync;
};
