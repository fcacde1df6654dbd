// `lumenvale-content inspect FILE.x`: what the show's mesh loader makes of an X file, for
// content authors: materials with their colours and texture names, faces per subset, the
// vertex count and the bounding box.
#include <cstdio>
#include <string>
#include <vector>

#include "content.h"
#include "platform/mesh/mesh.h"

namespace {

// The label is padded to nine characters, as in the power and texture rows, so the values of a
// material line up in one column; c must hold four floats.
void printColor(const char* label, const float c[4]) {
    std::printf("    %-9s %.4g %.4g %.4g %.4g\n", label, c[0], c[1], c[2], c[3]);
}

// Exit status is 2 for a wrong argument count, 1 when the file does not decode and 0 after a full
// report. The report goes to stdout and errors to stderr, so redirected output holds only the
// report.
int inspect(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumenvale-content inspect FILE.x\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::vector<uint8_t> bytes = readFileBytes(path);

    std::vector<lv::mesh::Material> materials;
    std::string error;
    std::unique_ptr<lv::mesh::Mesh> mesh =
        lv::mesh::Mesh::decodeX(bytes.data(), bytes.size(), &materials, &error);
    if (!mesh) {
        std::fprintf(stderr, "%s: not a loadable X mesh: %s\n", path.c_str(), error.c_str());
        return 1;
    }

    // The triangle total is the sum over the subsets, so subsets of 12, 0 and 30 faces print 42.
    uint32_t faces = 0;
    for (uint32_t k = 0; k < mesh->subsetCount(); ++k) faces += mesh->subsetFaceCount(k);
    lv::math::Vec3 lo, hi;
    mesh->bounds(&lo, &hi);
    std::printf("%s\n", path.c_str());
    std::printf("  vertices  %u\n", mesh->vertexCount());
    std::printf("  triangles %u\n", faces);
    std::printf("  normals   %s\n", mesh->hasNormals() ? "yes" : "none (zero)");
    std::printf("  uv        %s\n", mesh->hasTexCoords() ? "yes" : "none (zero)");
    std::printf("  bounds    min %.6g %.6g %.6g  max %.6g %.6g %.6g\n", lo.x, lo.y, lo.z, hi.x,
                hi.y, hi.z);
    std::printf("  subsets   %u\n", mesh->subsetCount());
    for (uint32_t k = 0; k < mesh->subsetCount(); ++k) {
        std::printf("  subset %u: %u triangles%s\n", k, mesh->subsetFaceCount(k),
                    mesh->subsetFaceCount(k) == 0 ? " (unused material)" : "");
        // Subset k is described by materials[k]. A subset past the end of the list still gets its
        // triangle count, but no material rows.
        if (k >= materials.size())
            continue;
        const lv::mesh::Material& m = materials[k];
        printColor("diffuse", m.diffuse);
        printColor("ambient", m.ambient);
        printColor("specular", m.specular);
        printColor("emissive", m.emissive);
        std::printf("    %-9s %.4g\n", "power", m.power);
        // A texture name is quoted and a missing one is not, so a file really called none stays
        // distinguishable and stray spaces show.
        if (m.textureFile.empty())
            std::printf("    %-9s none\n", "texture");
        else
            std::printf("    %-9s \"%s\"\n", "texture", m.textureFile.c_str());
    }
    return 0;
}

ContentCommand command("inspect", "inspect FILE.x   print what the mesh loader makes of an X file",
                       inspect);

}  // namespace
