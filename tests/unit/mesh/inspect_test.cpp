// `lumenvale-content inspect`: what an author reads about an X file, and a refusal with a
// reason for one the loader cannot use.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the content tool through the shell as a child process and checks what it prints and how it
// exits. inspect() points the tool at one mesh fixture, merges its error stream into its output
// and reads until the pipe closes; the tests then search that text for expected lines. A status
// still at -1 means the pipe could not be opened, and the empty output then fails the text checks.
struct ToolRun {
    std::string out;
    int status = -1;
};

ToolRun inspect(const std::string& fixture) {
    const std::string command = std::string(LV_BINARY_DIR) + "/lumenvale-content inspect " +
                                LV_SOURCE_DIR + "/tests/fixtures/mesh/" + fixture + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    // pclose gives the wait status, not the plain exit code, so the tests compare it only with
    // zero.
    run.status = pclose(pipe);
    return run;
}

TEST(MeshInspect, ListsSubsetsMaterialsVerticesAndBounds) {
    ToolRun run = inspect("unused_material.x");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line :
         {"  triangles 3\n", "  subsets   4\n", "  subset 0: 1 triangles\n",
          "  subset 1: 0 triangles (unused material)\n", "    texture   \"unused.png\"\n",
          "    diffuse   0 0 1 1\n", "  subset 2: 2 triangles\n", "  normals   none (zero)\n",
          "  bounds    min 0 0 0  max 1 1 0\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << run.out;

    ToolRun frames = inspect("frames.x");
    EXPECT_EQ(frames.status, 0) << frames.out;
    EXPECT_NE(frames.out.find("  bounds    min 3 0 0  max 10 2 2\n"), std::string::npos)
        << frames.out;
    EXPECT_NE(frames.out.find("  vertices  6\n"), std::string::npos) << frames.out;
}

TEST(MeshInspect, RefusesAFileTheLoaderCannotUse) {
    ToolRun run = inspect("malformed_bad_index.x");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("not a loadable X mesh"), std::string::npos) << run.out;
}

}  // namespace
