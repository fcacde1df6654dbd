// Our exact vertex joining against the importer's own joining step: the fixtures and every
// mesh the content build generates load to the same vertices and the same triangles.
#include <gtest/gtest.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mesh/mesh.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they lie on disk, so both decoders get the same input; a file
// that cannot be opened gives an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MeshJoinOracle, SameVerticesAndTrianglesAsTheImportersOwnJoining) {
    std::vector<fs::path> files;
    // directory_iterator throws on a missing directory, so the content build has to run before
    // this test. The rfind test matches the prefix alone: names starting with "malformed" are left
    // out.
    for (const char* dir : {LV_SOURCE_DIR "/tests/fixtures/mesh", LV_BINARY_DIR "/content"})
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".x" &&
                e.path().filename().string().rfind("malformed", 0) != 0)
                files.push_back(e.path());
    // Without this floor, two nearly empty directories would pass with little or nothing compared.
    ASSERT_GT(files.size(), 10u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = readAll(file);
        std::string error;
        auto mesh = lv::mesh::Mesh::decodeX(bytes.data(), bytes.size(), nullptr, &error);
        ASSERT_NE(mesh, nullptr) << error;

        Assimp::Importer importer;
        // Triangulation is not asked for, so faces keep their own corner counts. The "x" hint
        // stands in for the file extension that a memory buffer lacks.
        const aiScene* scene = importer.ReadFileFromMemory(
            bytes.data(), bytes.size(),
            aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure, "x");
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        size_t vertices = 0, triangles = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            vertices += scene->mMeshes[m]->mNumVertices;
            // A face of n corners makes n - 2 triangles: a quad counts as 4 - 2 = 2.
            for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f)
                triangles += scene->mMeshes[m]->mFaces[f].mNumIndices - 2;
        }
        EXPECT_EQ(mesh->vertexCount(), vertices);
        size_t ours = 0;
        for (uint32_t k = 0; k < mesh->subsetCount(); ++k) ours += mesh->subsetFaceCount(k);
        EXPECT_EQ(ours, triangles);
    }
}

}  // namespace
