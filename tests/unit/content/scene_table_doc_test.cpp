// docs/content.md carries the scene table exactly as the show's code holds it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Runs lumenvale-content to print the scene table and compares that output, byte for byte, with
// the text between two marker comments in docs/content.md. run() ignores the exit code, so the
// test checks the output itself.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    return out;
}

TEST(SceneTableDoc, DocsContentHoldsTheTableTheCodeHolds) {
    const std::string table = run(std::string(LV_BINARY_DIR) + "/lumenvale-content scene-table");
    // Looks for a known row first, so a tool that failed to run is reported here and not as an
    // outdated document.
    ASSERT_NE(table.find("| 1 | `EffectBigCity` | \"City\" |"), std::string::npos) << table;
    std::ifstream in(std::string(LV_SOURCE_DIR) + "/docs/content.md");
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string begin = "<!-- scene table: lumenvale-content scene-table -->\n";
    const std::string end = "<!-- end of scene table -->";
    const size_t a = doc.find(begin), b = doc.find(end);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // The begin marker includes its line break, so the compared text starts at the table's first
    // character.
    EXPECT_EQ(doc.substr(a + begin.size(), b - a - begin.size()), table)
        << "refresh docs/content.md with: lumenvale-content scene-table";
}

}  // namespace
