// MeshAsset::load, textureFromPack and effectFromPack against a pack of fixtures on a headless
// device: ambient taken from diffuse, one texture per material that names a file (and only
// those looked up), undecodable textures left unbound, and the fatal ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "pack/pack_writer.h"
#include "platform/fx/effect.h"
#include "platform/image/image.h"
#include "resources/assets.h"
#include "resources/mesh_asset.h"
#include "resources/resource_pack.h"
#include "support/fixtures.h"

namespace {

using lv::test::meshFixtureBytes;

std::vector<uint8_t> replaced(std::vector<uint8_t> bytes, const std::string& from,
                              const std::string& to) {
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return std::vector<uint8_t>(text.begin(), text.end());
}

const char kGoodEffect[] = R"(
float4 g_color = {1.0, 1.0, 1.0, 1.0};
glsl vertex vs { in vec3 a_position; void main() { gl_Position = fx_transform(vec4(a_position, 1.0)); } }
glsl fragment fs { out vec4 o_color; void main() { o_color = g_color; } }
technique RenderScene { pass p0 { vertex = vs; fragment = fs; } }
)";

// Parses, but its fragment program has two errors on line 4.
const char kBrokenGlslEffect[] = R"(float4 g_color = {1.0, 1.0, 1.0, 1.0};
glsl vertex vs { in vec3 a_position; void main() { gl_Position = fx_transform(vec4(a_position, 1.0)); } }

glsl fragment fs { out vec4 o_color; void main() { o_color = g_colour; o_color += nothing; } }
technique RenderScene { pass p0 { vertex = vs; fragment = fs; } }
)";

class MeshAssetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One pack and one device for the process, as the show has.
        const std::filesystem::path dir =
            std::filesystem::path(testing::TempDir()) / ("mesh_asset_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const uint8_t red[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        const std::vector<uint8_t> png = lv::image::encodePng(2, 2, red);
        ASSERT_FALSE(png.empty());
        std::vector<PackInput> inputs = {
            {"materials.x", meshFixtureBytes("materials.x")},
            {"shared_texture.x", meshFixtureBytes("shared_texture.x")},
            {"shared.png", png},
            {"unused_material.x", meshFixtureBytes("unused_material.x")},
            {"unused.png", png},
            {"corrupt_texture.x",
             replaced(meshFixtureBytes("shared_texture.x"), "shared.png", "corrupt.png")},
            {"corrupt.png", std::vector<uint8_t>(64, 0x5a)},
            {"exported_slash.x",
             replaced(meshFixtureBytes("shared_texture.x"), "shared.png", "./maps/shared.png")},
            {"exported_backslash.x", replaced(meshFixtureBytes("shared_texture.x"), "shared.png",
                                              "C:\\\\art\\\\shared.png")},
            {"exported_missing.x", replaced(meshFixtureBytes("shared_texture.x"), "shared.png",
                                            "C:\\\\art\\\\absent.png")},
            {"malformed.x", meshFixtureBytes("malformed_truncated.x")},
            {"picture.x", png},
            {"good.fx", std::vector<uint8_t>(kGoodEffect, kGoodEffect + sizeof kGoodEffect - 1)},
            {"broken_glsl.fx",
             std::vector<uint8_t>(kBrokenGlslEffect,
                                  kBrokenGlslEffect + sizeof kBrokenGlslEffect - 1)},
            {"bad.fx", std::vector<uint8_t>({'n', 'o', 't', ' ', 'a', 'n', ' ', 'e', 'f', 'f', 'e',
                                             'c', 't', ' ', '{'})},
        };
        std::string error;
        ASSERT_TRUE(writePack((dir / "lumenvale.salad").string(), inputs, &error)) << error;
        baseDirectory = dir.string() + "/";
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(64, 64), kResultOk);
        ASSERT_GT(ResourcePack::instance()->count, 0);
    }

    static void clearUsedFlags() {
        for (PackEntry& e : ResourcePack::instance()->entries) e.used = 0;
    }
    static bool used(const char* name) {
        for (const PackEntry& e : ResourcePack::instance()->entries)
            if (std::strncmp(e.name, name, 32) == 0)
                return e.used != 0;
        ADD_FAILURE() << name << " is not in the test pack";
        return false;
    }
};

void expectColor(const float* got, std::array<float, 4> want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " component " << i;
}

TEST_F(MeshAssetTest, MaterialsWithoutTexturesLookNothingUpAndTakeAmbientFromDiffuse) {
    clearUsedFlags();
    MeshAsset asset;
    EXPECT_EQ(asset.load("materials.x"), &asset);
    ASSERT_NE(asset.mesh, nullptr);
    ASSERT_EQ(asset.materialCount, 2u);
    ASSERT_EQ(asset.materials.size(), 2u);
    ASSERT_EQ(asset.textures.size(), 2u);
    EXPECT_EQ(asset.textures[0], nullptr);
    EXPECT_EQ(asset.textures[1], nullptr);
    // The file's diffuse (0.8, 0.5, 0.1, 1) is the stored ambient; the rest stays as loaded.
    expectColor(asset.materials[0].ambient, {0.8f, 0.5f, 0.1f, 1.0f}, "ambient");
    expectColor(asset.materials[0].diffuse, {0.8f, 0.5f, 0.1f, 1.0f}, "diffuse");
    expectColor(asset.materials[0].specular, {0.3f, 0.4f, 0.5f, 1.0f}, "specular");
    expectColor(asset.materials[1].ambient, {0.0f, 0.0f, 1.0f, 0.5f}, "ambient of material 1");
    EXPECT_FLOAT_EQ(asset.materials[0].power, 12.5f);
    EXPECT_EQ(asset.mesh->subsetCount(), asset.materialCount);
    // Only the mesh itself was looked up.
    for (const PackEntry& e : ResourcePack::instance()->entries)
        EXPECT_EQ(e.used, std::strncmp(e.name, "materials.x", 32) == 0 ? 1 : 0)
            << std::string(e.name, strnlen(e.name, 32));
}

TEST_F(MeshAssetTest, TwoMaterialsNamingOneFileGetTwoTextures) {
    MeshAsset asset;
    asset.load("shared_texture.x");
    ASSERT_EQ(asset.materialCount, 3u);
    ASSERT_NE(asset.textures[0], nullptr);
    ASSERT_NE(asset.textures[1], nullptr);
    EXPECT_NE(asset.textures[0], asset.textures[1]);
    EXPECT_EQ(asset.textures[2], nullptr);
    EXPECT_EQ(asset.textures[0]->width(), 2);
    EXPECT_EQ(asset.textures[1]->height(), 2);
    EXPECT_EQ(asset.materials[0].textureFile, "shared.png");
}

TEST_F(MeshAssetTest, AnUnusedMaterialsTextureIsCreatedToo) {
    clearUsedFlags();
    MeshAsset asset;
    asset.load("unused_material.x");
    ASSERT_EQ(asset.materialCount, 4u);
    EXPECT_EQ(asset.mesh->subsetFaceCount(1), 0u);
    EXPECT_NE(asset.textures[1], nullptr);
    EXPECT_TRUE(used("unused.png"));
    EXPECT_FALSE(used("shared.png"));
}

TEST_F(MeshAssetTest, ATextureThatDoesNotDecodeLeavesNothingBound) {
    MeshAsset asset;
    asset.load("corrupt_texture.x");
    ASSERT_EQ(asset.materialCount, 3u);
    EXPECT_EQ(asset.textures[0], nullptr);
    EXPECT_EQ(asset.textures[1], nullptr);
    EXPECT_EQ(asset.materials[0].textureFile, "corrupt.png");
    EXPECT_EQ(textureFromPack("corrupt.png"), nullptr);
    lv::gpu::Texture* texture = textureFromPack("shared.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
}

TEST_F(MeshAssetTest, ATextureThatDoesNotDecodeSaysWhyOnStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(textureFromPack("corrupt.png"), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // The decoder's own reason follows the entry's name.
    EXPECT_NE(err.find("texture \"corrupt.png\" was not made: "), std::string::npos) << err;
    EXPECT_GT(err.size(), std::string("texture \"corrupt.png\" was not made: \n").size()) << err;
}

TEST_F(MeshAssetTest, EffectsFromThePack) {
    lv::fx::Effect* effect = effectFromPack("good.fx", EffectFailure::Fatal);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->techniqueByName("RenderScene"), 0u);
    EXPECT_NE(effectFromPack("good.fx", EffectFailure::Ignore), effect);
    EXPECT_EQ(effectFromPack("bad.fx", EffectFailure::Ignore), nullptr);
}

TEST_F(MeshAssetTest, TextureNamesWithTheExportersFolderFindTheirFile) {
    for (const char* name : {"exported_slash.x", "exported_backslash.x"}) {
        MeshAsset asset;
        asset.load(name);
        ASSERT_EQ(asset.materialCount, 3u) << name;
        EXPECT_NE(asset.textures[0], nullptr) << name;
        EXPECT_NE(asset.textures[1], nullptr) << name;
    }
    // The name as written comes first, and a plain name is itself.
    EXPECT_EQ(packTextureName("shared.png"), "shared.png");
    EXPECT_EQ(packTextureName("D:/x/y\\shared.png"), "shared.png");
    EXPECT_EQ(packTextureName("dir/"), "dir/");
}

using MeshAssetDeathTest = MeshAssetTest;

TEST_F(MeshAssetDeathTest, FatalEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An effect that does not compile where failure is tested: "oops!" and -1.
    EXPECT_EXIT(effectFromPack("bad.fx", EffectFailure::Fatal), testing::ExitedWithCode(255),
                "oops!");
    // An entry that is not a loadable X mesh names itself and ends the show with -1.
    EXPECT_EXIT(MeshAsset().load("malformed.x"), testing::ExitedWithCode(255),
                "Mesh \"malformed.x\" could not be loaded");
    EXPECT_EXIT(MeshAsset().load("picture.x"), testing::ExitedWithCode(255),
                "Mesh \"picture.x\" could not be loaded");
    // A texture file missing from the pack ends it in the lookup.
    EXPECT_EXIT(MeshAsset().load("materials.x"); textureFromPack("nothing.png"),
                                                 testing::ExitedWithCode(255),
                                                 "Resource \"nothing.png\" not found");
    // Neither the name as written nor its file name is there: the name as written is missing.
    EXPECT_EXIT(MeshAsset().load("exported_missing.x"), testing::ExitedWithCode(255),
                "Resource \"C:.*art.*absent.png\" not found");
}

// Under the box's unchanged text, standard error says what to look at: the effect and its
// first compiler line (the compiler's whole report comes before the box), the mesh that names
// a missing texture.
TEST_F(MeshAssetDeathTest, FailuresNameTheirEntryUnderTheBoxText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(effectFromPack("bad.fx", EffectFailure::Fatal), testing::ExitedWithCode(255),
                "OOPS: oops!\neffect \"bad\\.fx\" does not compile: bad\\.fx:1: [^\n]+\n$");
    // Two errors, one line: the first, with the line of the effect file it is on.
    EXPECT_EXIT(
        effectFromPack("broken_glsl.fx", EffectFailure::Fatal), testing::ExitedWithCode(255),
        "broken_glsl\\.fx:4: [^\n]*g_colour[^\n]*\n(.*\n)?OOPS: oops!\neffect "
        "\"broken_glsl\\.fx\" does not compile: broken_glsl\\.fx:4: [^\n]*g_colour[^\n]*\n$");
    EXPECT_EXIT(
        MeshAsset().load("exported_missing.x"), testing::ExitedWithCode(255),
        "ERROR: Resource \"C:[^\"]*art[^\"]*absent\\.png\" not found\nmesh "
        "\"exported_missing\\.x\" "
        "names it as the texture of material 0 \\(written \"C:[^\"]*art[^\"]*absent\\.png\"\\)\n$");
}

}  // namespace
