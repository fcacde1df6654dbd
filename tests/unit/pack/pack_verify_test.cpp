// lumenvale-pack verify against what the show does with a pack: packs that decode entry by
// entry but that the show cannot use, each built to one such fault from a small pack that
// holds every entry the scene table names.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "pack/pack_writer.h"
#include "pack_test_support.h"
#include "platform/image/image.h"
#include "stage/scene_table.h"

namespace {

using namespace packtest;
namespace fs = std::filesystem;

// The unnamed namespace keeps this function local to the file, so the same name in another test
// file does not clash.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An effect that parses and offers exactly `techniques`.
std::vector<uint8_t> effectWith(const std::vector<std::string>& techniques) {
    // The two shaders are written once and shared: the pass of each technique refers to them by
    // the names vs and fs. An empty list leaves an effect with shaders and no technique.
    std::string text =
        "glsl vertex vs { void main() { gl_Position = vec4(0.0); } }\n"
        "glsl fragment fs { out vec4 o_color; void main() { o_color = vec4(1.0); } }\n";
    for (const std::string& t : techniques)
        text += "technique " + t + " { pass p0 { vertex = vs; fragment = fs; } }\n";
    return bytesOf(text);
}

// One triangle, one material; `texture` empty for none.
std::vector<uint8_t> meshNaming(const std::string& texture) {
    // The counts inside the text must agree with each other: 3 vertices, 1 face of 3 corners, 3
    // texture coordinates for the 3 vertices, then 1 material and 1 face index that picks material
    // 0. Change one and the others have to follow.
    std::string text =
        "xof 0303txt 0032\n"
        "Mesh m {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,2,1;;\n"
        " MeshTextureCoords {\n  3;\n  0.0;1.0;,\n  1.0;1.0;,\n  0.0;0.0;;\n }\n"
        " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material a {\n   1.0;1.0;1.0;1.0;;\n"
        "   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n";
    // The block goes in before the brace that closes the material, so the texture belongs to that
    // material. The name is copied as it is, backslashes included.
    if (!texture.empty())
        text += "   TextureFilename {\n    \"" + texture + "\";\n   }\n";
    text += "  }\n }\n}\n";
    return bytesOf(text);
}

// Gives the bytes of a real PNG by writing one and reading it back. The caller holds a copy and no
// longer needs the file.
std::vector<uint8_t> pictureOf(int width, int height) {
    const std::string path = freshDir("picture") + "/p.png";
    // Four bytes for each pixel, every one 200. The cast comes first so that the product is worked
    // out in size_t; 8193 x 2 needs 65544 bytes.
    const std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 200);
    // A function that returns a value cannot use the ASSERT macros, so a failed write leaves by an
    // exception and ends the test.
    if (!lv::image::writePng(path, width, height, rgba.data()))
        throw std::runtime_error("cannot write " + path);
    return readFile(path);
}

// Every entry the scene table names, each a small stand-in of its kind that the show would
// accept, in table order.
std::vector<PackInput> everySceneEntry() {
    std::vector<PackInput> inputs;
    // Keeps a name that several scenes share from entering the pack twice. The first row that
    // names an effect also decides which techniques it gets.
    std::map<std::string, bool> seen;
    // Encoded once and copied into every entry that is neither an effect nor a mesh.
    const std::vector<uint8_t> picture = pictureOf(4, 4);
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        for (const std::string& name : row.entries) {
            // Looking up a new name inserts it as false, so the first visit passes this test and
            // the line after it marks the name.
            if (seen[name])
                continue;
            seen[name] = true;
            // The extension keeps its dot and its case, which is why ".x" and ".X" are both
            // compared below.
            const std::string ext = fs::path(name).extension().string();
            if (ext == ".fx")
                inputs.push_back({name, effectWith(row.techniques), false});
            else if (ext == ".x" || ext == ".X")
                inputs.push_back({name, meshNaming(""), false});
            else
                inputs.push_back({name, picture, false});
        }
    }
    return inputs;
}

// Returns a reference into the vector so that a test can change the entry in place. Use it before
// adding entries, since push_back may move them.
PackInput& entryNamed(std::vector<PackInput>& inputs, const std::string& name) {
    for (PackInput& in : inputs)
        if (in.name == name)
            return in;
    // A name that has left the scene table fails loudly here; otherwise a test would change
    // nothing and prove nothing.
    throw std::runtime_error("no entry " + name);
}

// The options stand before the pack's path, so an option that lacks its value has the path right
// after it.
RunResult verify(const std::string& pack, const std::string& options = "") {
    return run(packTool() + " verify " + options + (options.empty() ? "" : " ") + quote(pack));
}

TEST(PackVerify, APackWithEverySceneEntryIsSoundAndEachFaultIsNamed) {
    const std::string dir = freshDir("faults");
    std::string error;
    ASSERT_TRUE(writePack(dir + "/whole.salad", everySceneEntry(), &error)) << error;
    RunResult r = verify(dir + "/whole.salad");
    // An ASSERT because the faults below start from this same pack: if it is not sound unchanged,
    // their results mean nothing.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "sound")) << r.output;

    // The expected messages name this scene, so its place in the table and its second technique
    // are checked before they are used.
    const SceneRow& city = sceneTable()[0];
    ASSERT_STREQ(city.className, "EffectBigCity");
    ASSERT_GE(city.techniques.size(), 2u);
    const struct Fault {
        const char* what;
        // A plain function pointer takes only lambdas without captures. That is why the technique
        // fault reads sceneTable()[0] again where the expected text can use city.
        void (*apply)(std::vector<PackInput>&);
        std::string expected;
    } faults[] = {
        {"a scene's entry left out",
         [](std::vector<PackInput>& in) {
             std::erase_if(in, [](const PackInput& p) { return p.name == "horizon2.png"; });
         },
         "the scene EffectBigCity (City) needs \"horizon2.png\", which is not in the pack"},
        {"an effect without one of its scene's techniques",
         [](std::vector<PackInput>& in) {
             std::vector<std::string> fewer = sceneTable()[0].techniques;
             // Removes the second technique, the one the expected message takes from
             // city.techniques[1].
             fewer.erase(fewer.begin() + 1);
             entryNamed(in, "city.fx").bytes = effectWith(fewer);
         },
         "(\"city.fx\"): the scene EffectBigCity (City) selects the technique \"" +
             city.techniques[1] + "\", which the effect does not offer"},
        {"a mesh naming a texture the pack lacks",
         [](std::vector<PackInput>& in) {
             entryNamed(in, "tunnel.x").bytes = meshNaming("rust.png");
         },
         "(\"tunnel.x\"): material 1 names the texture \"rust.png\", which is not in the pack"},
        {"a picture past the texture limit",
         [](std::vector<PackInput>& in) { entryNamed(in, "bg1.png").bytes = pictureOf(8193, 2); },
         "(\"bg1.png\"): the 8193 x 2 picture is larger than the texture limit of 8192"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // Each fault starts from a fresh, complete set, so the one before it cannot show up in
        // this result.
        std::vector<PackInput> inputs = everySceneEntry();
        f.apply(inputs);
        const std::string pack = dir + "/fault.salad";
        ASSERT_TRUE(writePack(pack, inputs, &error)) << error;
        r = verify(pack);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, f.expected)) << r.output;
        // The "0 of" opens the count of entries that do not decode. Every entry is readable by
        // itself, and the single problem lies in what the show needs from it.
        EXPECT_TRUE(contains(r.output, ": 1 problem; 0 of ")) << "one fault, one problem\n"
                                                              << r.output;
    }
}

TEST(PackVerify, TexturesAreFoundTheWayTheShowFindsThem) {
    const std::string dir = freshDir("textures");
    std::string error;
    // The name as written, or its file part when an exporter kept its folder.
    for (const char* written : {"rust.png", "C:\\\\art\\\\rust.png", "./rust.png"}) {
        // Four backslashes in the C++ literal put two into the mesh text. All three spellings must
        // lead to the entry "rust.png", or verify would report a missing texture.
        SCOPED_TRACE(written);
        std::vector<PackInput> inputs = everySceneEntry();
        entryNamed(inputs, "tunnel.x").bytes = meshNaming(written);
        inputs.push_back({"rust.png", pictureOf(2, 2), false});
        ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
        const RunResult r = verify(dir + "/p.salad");
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    // A texture is decoded as a picture whatever its ending, and held to the limit.
    std::vector<PackInput> inputs = everySceneEntry();
    // Noise under the ending ".dds" is examined as a picture because tunnel.x names it as a
    // texture, and so its failure to decode is reported.
    entryNamed(inputs, "tunnel.x").bytes = meshNaming("rust.dds");
    inputs.push_back({"rust.dds", sampleNoise(64, 3), false});
    ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
    const RunResult r = verify(dir + "/p.salad");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "(\"rust.dds\"): the picture does not decode")) << r.output;
}

TEST(PackVerify, TheTextureLimitCanBeTheDevicesOwn) {
    const std::string dir = freshDir("limit");
    std::vector<PackInput> inputs = everySceneEntry();
    // The same 8193 pixel wide picture serves every row below; only the option changes.
    entryNamed(inputs, "bg1.png").bytes = pictureOf(8193, 2);
    std::string error;
    ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
    // The rows for 8193 and 8192 fix the edge: a picture as wide as the limit passes, one pixel
    // more does not. Exit code 1 means the pack does not suit the limit, 2 that the option itself
    // is wrong. In the last row the pack's path stands where the number belongs, and the answer is
    // the usage text.
    const struct {
        const char* options;
        int exitCode;
        const char* expected;
    } cases[] = {
        {"--texture-limit 16384", 0, "sound"},
        {"--texture-limit 8193", 0, "sound"},
        {"--texture-limit 8192", 1, "larger than the texture limit of 8192"},
        // Every 4 x 4 stand-in is past a limit of 2.
        {"--texture-limit 2", 1, "the 4 x 4 picture is larger than the texture limit of 2"},
        {"--texture-limit 0", 2, "--texture-limit needs a number of pixels"},
        {"--texture-limit x", 2, "--texture-limit needs a number of pixels"},
        {"--texture-limit", 2, "usage: lumenvale-pack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult r = verify(dir + "/p.salad", c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(contains(r.output, c.expected)) << r.output;
    }
}

TEST(PackVerify, PartialPacksAreHeldOnlyToTheScenesTheyHaveEntriesOf) {
    const std::string dir = freshDir("partial");
    std::vector<PackInput> inputs;
    // Keeps two entries of the tunnel scene and leaves out its "shipment.x", so this scene is
    // present but incomplete.
    for (const PackInput& in : everySceneEntry())
        if (in.name == "tunnel.fx" || in.name == "tunnel.x")
            inputs.push_back(in);
    // An entry that no scene names must not count as a problem.
    inputs.push_back({"extra.bin", sampleNoise(50, 1), false});
    std::string error;
    ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
    RunResult r = verify(dir + "/p.salad", "--partial");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "the scene EffectTunnel (BarfTunnel) needs \"shipment.x\""))
        << r.output;
    EXPECT_FALSE(contains(r.output, "EffectBigCity")) << r.output;
    // Exactly one problem: the missing mesh, with nothing added for the extra entry or for scenes
    // without an entry here.
    EXPECT_TRUE(contains(r.output, ": 1 problem;")) << r.output;

    // Without --partial every scene counts.
    r = verify(dir + "/p.salad");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, "the scene EffectBigCity (City) needs \"city.fx\"")) << r.output;
}

TEST(PackVerify, NamesExtractWouldRefuseAreReported) {
    const std::string dir = freshDir("names");
    // The rules are tried in order, so the first that fits gives the reason: "../up.txt" holds
    // ".." as well but is reported for its separator. A NUL is reported as such and not as a
    // control byte. Its name is given the length 8, three letters, the NUL and ".txt", so that the
    // string does not end early.
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"../up.txt", "holds a path separator"},
        {"..", "holds \"..\""},
        {"/abs.txt", "is an absolute path"},
        {"\\abs.txt", "is an absolute path"},
        {"back\\slash.txt", "holds a path separator"},
        {"bell\a.txt", "holds a control byte"},
        {"del\x7f.txt", "holds a control byte"},
        {std::string("nul\0.txt", 8), "holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // These names belong to no scene, hence --partial below. The good first entry shows that
        // the report points at the second.
        writeFile(dir + "/p.salad", assemble({{storedEntry("fine.txt", bytesOf("ok")),
                                               storedEntry(c.name, bytesOf("x"))}}));
        const RunResult r = verify(dir + "/p.salad", "--partial");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.output, "entry 2 (")) << r.output;
        EXPECT_TRUE(
            contains(r.output, std::string("extract would refuse it: the name ") + c.reason))
            << r.output;
        // What verify reports, extract refuses.
        const RunResult x =
            run(packTool() + " extract " + quote(dir + "/p.salad") + " " + quote(dir + "/out"));
        EXPECT_EQ(x.exitCode, 1) << x.output;
        // All cases share this folder, so a file written in one of them would make every later
        // case fail too.
        EXPECT_FALSE(fs::exists(dir + "/out"));
    }
}

}  // namespace
