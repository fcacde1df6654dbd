// Shared shader code expanded into effect sources: nested includes, each file once, and
// errors that name the including file, its line and the included name.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kit/fx_include.h"

namespace {

namespace fs = std::filesystem;

// Expands small shader sources written to a temporary folder, then the show's real effects, and
// checks the resulting text or the error. The fixture makes a fresh folder for each test and
// removes it afterwards; write() fills it with include files, and errorOf() turns a refusal into
// its message. The source being expanded is passed as a string under the name scene.fx, so only
// the files it includes have to exist on disk.
class FxInclude : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lv-fx-include-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // The error message of expanding `source`, or "" when it expands.
    std::string errorOf(const std::string& source) {
        // Only runtime_error counts as a refusal; another kind of exception passes through and
        // fails the test.
        try {
            kit::expandIncludes(source, "scene.fx", dir);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir;
};

// b.fxh is reached first through a.fxh and then directly from the source. The first visit places B
// ahead of A, and the second adds nothing, so the order is top, B, A, end. The indented include
// line must work as well.
TEST_F(FxInclude, ExpandsNestedFilesOnceEach) {
    write("a.fxh", "#include \"b.fxh\"\nA\n");
    write("b.fxh", "B\n");
    const std::string out = kit::expandIncludes(
        "top\n  #include \"a.fxh\"\n#include \"b.fxh\"\nend\n", "scene.fx", dir);
    EXPECT_NE(out.find("top\n"), std::string::npos);
    EXPECT_LT(out.find("B\n"), out.find("A\n")) << out;
    // The first and last places where B is found are the same only if it occurs once.
    EXPECT_EQ(out.find("B\n"), out.rfind("B\n")) << "b.fxh twice:\n" << out;
    EXPECT_EQ(out.find("#include"), std::string::npos) << out;
    EXPECT_NE(out.find("end\n"), std::string::npos);
}

TEST_F(FxInclude, RefusalsNameTheFileTheLineAndTheInclude) {
    write("loop.fxh", "#include \"loop2.fxh\"\n");
    write("loop2.fxh", "x\n#include \"loop.fxh\"\n");
    const struct {
        const char* source;
        const char* want[3];
    } cases[] = {
        {"a\nb\n#include \"missing.fxh\"\n", {"scene.fx:3:", "\"missing.fxh\"", "does not exist"}},
        {"#include missing.fxh\n", {"scene.fx:1:", "#include \"NAME.fxh\"", ""}},
        {"#include \"x.fxh\" trailing\n", {"scene.fx:1:", "#include \"NAME.fxh\"", ""}},
        {"#include \"../escape.fxh\"\n", {"scene.fx:1:", "\"../escape.fxh\"", "without a folder"}},
        {"\n#include \"loop.fxh\"\n", {"loop2.fxh:2:", "\"loop.fxh\"", "includes itself"}},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(c.source);
        SCOPED_TRACE(c.source);
        ASSERT_FALSE(error.empty());
        for (const char* part : c.want) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

TEST_F(FxInclude, TheShowsEffectsExpandWithTheRepositorysSharedCode) {
    const fs::path effects = fs::path(LV_SOURCE_DIR) / "assets" / "effects";
    int withIncludes = 0;
    for (const auto& entry : fs::directory_iterator(effects)) {
        // Passes over the include folder, which lies inside the folder being listed.
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string out =
            kit::expandIncludes(text, entry.path().filename().string(), effects / "include");
        // Adds 1 for each effect that has an include before expansion.
        withIncludes += text.find("#include") != std::string::npos;
        EXPECT_EQ(out.find("#include"), std::string::npos) << entry.path();
    }
    // Without this the test would still pass if no effect used shared code and there was nothing
    // to expand.
    EXPECT_GT(withIncludes, 0);
}

}  // namespace
