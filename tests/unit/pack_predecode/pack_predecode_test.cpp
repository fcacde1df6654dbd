// The start-up batch hands each request exactly what decoding the entry alone gives, in any order
// of requests and whichever way it was started, and nothing for an entry that does not decode or
// is of the other kind.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/pack_writer.h"
#include "platform/image/image.h"
#include "platform/mesh/mesh.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"
#include "support/fixtures.h"

namespace {

using lv::test::meshFixtureBytes;

namespace fs = std::filesystem;

std::vector<uint8_t> picture(int width, int height, int seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + seed * 31);
    return lv::image::encodePng(width, height, rgba.data());
}

class PackPredecode : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lv-predecode-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        inputs_ = {{"big.png", picture(64, 48, 1)},
                   {"small.png", picture(5, 3, 2)},
                   {"quads.x", meshFixtureBytes("quads.x")},
                   {"frames.x", meshFixtureBytes("frames.x")},
                   {"broken.png", {'n', 'o', 'p', 'e'}},
                   {"broken.x", {'x', 'o', 'f', ' '}},
                   {"Scene.fx", {'/', '/'}}};
        std::string error;
        const std::string path = (dir_ / "test.salad").string();
        ASSERT_TRUE(writePack(path, inputs_, &error)) << error;
        ResourcePack::overridePath = path;
    }
    void TearDown() override {
        forgetPredecoded();
        ResourcePack::destroy();
        ResourcePack::overridePath.clear();
        fs::remove_all(dir_);
    }
    PackEntry& entry(const char* name) { return ResourcePack::instance()->find(name); }
    void expectEachRequestGetsWhatItsEntryDecodesToAlone();

    fs::path dir_;
    std::vector<PackInput> inputs_;
};

// Smallest first, meshes and pictures mixed, whatever order the batch works in.
void PackPredecode::expectEachRequestGetsWhatItsEntryDecodesToAlone() {
    for (const char* name : {"small.png", "frames.x", "big.png", "quads.x"}) {
        SCOPED_TRACE(name);
        const PackEntry& e = entry(name);
        if (std::string(name).ends_with(".png")) {
            lv::image::MipChain alone;
            ASSERT_TRUE(lv::image::decodeMipChain(e.data, e.size, &alone));
            const lv::image::MipChain* ahead = predecodedPicture(e);
            ASSERT_NE(ahead, nullptr);
            EXPECT_EQ(ahead->width, alone.width);
            EXPECT_EQ(ahead->height, alone.height);
            EXPECT_EQ(ahead->levels, alone.levels);
            EXPECT_EQ(predecodedMesh(e), nullptr) << "a picture is no mesh";
        } else {
            std::vector<lv::mesh::Material> materials;
            const auto alone = lv::mesh::Mesh::decodeX(e.data, e.size, &materials);
            ASSERT_TRUE(alone);
            const PredecodedMesh* ahead = predecodedMesh(e);
            ASSERT_NE(ahead, nullptr);
            ASSERT_TRUE(ahead->mesh);
            EXPECT_EQ(ahead->mesh->vertexCount(), alone->vertexCount());
            EXPECT_EQ(ahead->materials.size(), materials.size());
            for (uint32_t k = 0; k < alone->subsetCount(); ++k)
                EXPECT_EQ(ahead->mesh->subsetIndices(k), alone->subsetIndices(k));
            EXPECT_EQ(predecodedPicture(e), nullptr) << "a mesh is no picture";
        }
    }
    // What does not decode, and what is neither, has nothing ahead: the caller decodes it alone
    // and reports it as before.
    for (const char* name : {"broken.png", "broken.x", "Scene.fx"}) {
        EXPECT_EQ(predecodedPicture(entry(name)), nullptr) << name;
        EXPECT_EQ(predecodedMesh(entry(name)), nullptr) << name;
    }
}

TEST_F(PackPredecode, EachRequestGetsWhatItsEntryDecodesToAlone) {
    // The first request starts the batch: largest first.
    expectEachRequestGetsWhatItsEntryDecodesToAlone();
}

TEST_F(PackPredecode, ABatchStartedAheadInAnOrderOfNamesGetsTheSame) {
    // As the show's prefetch starts it, before any request: the named entries first (one that
    // the pack lacks and one that is neither picture nor mesh among them), then the rest; a
    // second start changes nothing.
    startPredecoding(*ResourcePack::instance(), {"quads.x", "missing.png", "Scene.fx", "big.png"});
    startPredecoding(*ResourcePack::instance(), {});
    expectEachRequestGetsWhatItsEntryDecodesToAlone();
}

TEST_F(PackPredecode, AfterStartUpRequestsDecodeAlone) {
    ASSERT_NE(predecodedPicture(entry("big.png")), nullptr);
    releasePredecoded();
    EXPECT_EQ(predecodedPicture(entry("small.png")), nullptr);
    EXPECT_EQ(predecodedMesh(entry("quads.x")), nullptr);
    // A new pack (the next process, a test) starts a batch again.
    forgetPredecoded();
    EXPECT_NE(predecodedMesh(entry("quads.x")), nullptr);
}

}  // namespace
