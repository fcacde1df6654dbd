#include "kit/mesh_checks.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace kit {

namespace {

// Positions snapped to a lattice of `weld`: nearby copies of one corner share an id. Two copies
// that straddle a lattice boundary would not; the shapes' corners are computed the same way
// for every face they belong to, so their copies are bit-identical in practice.
class Welder {
public:
    explicit Welder(float weld) : weld_(weld) {}
    uint32_t id(XVec3 p) {
        const auto key = std::make_tuple(std::llround(p.x / weld_), std::llround(p.y / weld_),
                                         std::llround(p.z / weld_));
        auto [it, inserted] = ids_.try_emplace(key, static_cast<uint32_t>(ids_.size()));
        return it->second;
    }

private:
    float weld_;
    std::map<std::tuple<long long, long long, long long>, uint32_t> ids_;
};

}  // namespace

std::string MeshReport::describe() const {
    return std::to_string(faces) + " faces, " + std::to_string(openEdges) + " open edges, " +
           std::to_string(overusedEdges) + " edges of more than two faces, " +
           std::to_string(misorientedEdges) + " edges with clashing windings, " +
           std::to_string(degenerateFaces) + " degenerate faces, " +
           std::to_string(facesAgainstNormals) + " faces against their normals, " +
           std::to_string(badNormals) + " normals not of unit length";
}

MeshReport checkMesh(const MeshBuilder& mesh, float weld, int materialFilter) {
    MeshReport report;
    Welder welder(weld);
    const auto& positions = mesh.positions();
    const auto& normals = mesh.normals();
    std::vector<uint32_t> welded(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) welded[i] = welder.id(positions[i]);

    // Directed edge -> how many faces run along it that way.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const MeshBuilder::Face& f : mesh.faces()) {
        if (materialFilter >= 0 && f.material != static_cast<uint32_t>(materialFilter))
            continue;
        ++report.faces;
        const XVec3 a = positions[f.a], b = positions[f.b], c = positions[f.c];
        const XVec3 front = cross(b - a, c - a);
        if (dot(front, front) <= 1e-20f) {
            ++report.degenerateFaces;
        } else if (dot(front, normals[f.a] + normals[f.b] + normals[f.c]) <= 0.0f) {
            ++report.facesAgainstNormals;
        }
        const uint32_t v[3] = {welded[f.a], welded[f.b], welded[f.c]};
        for (int k = 0; k < 3; ++k) {
            const uint32_t p = v[k], q = v[(k + 1) % 3];
            if (p != q)
                ++directed[{p, q}];
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        const int reverse = back == directed.end() ? 0 : back->second;
        if (count > 1)
            ++report.misorientedEdges;
        // Count each undirected edge once, from its smaller end.
        if (edge.first < edge.second || reverse == 0) {
            const int total = count + reverse;
            if (total == 1)
                ++report.openEdges;
            else if (total > 2)
                ++report.overusedEdges;
        }
    }
    for (const XVec3& n : normals) {
        if (std::fabs(std::sqrt(dot(n, n)) - 1.0f) > 1e-3f)
            ++report.badNormals;
    }
    return report;
}

}  // namespace kit
