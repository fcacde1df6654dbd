// Checks of generated meshes, for the content tests: is a solid closed, do the faces' windings
// agree with their normals. Vertices are compared by position (within `weld`), since
// flat-shaded shapes repeat a corner once per face.
#pragma once

#include <cstddef>
#include <string>

#include "kit/mesh_builder.h"

namespace kit {

struct MeshReport {
    size_t faces = 0;
    size_t openEdges = 0;            // edges used by one face only
    size_t overusedEdges = 0;        // edges used by more than two faces
    size_t misorientedEdges = 0;     // edges two faces run in the same direction (winding flips)
    size_t degenerateFaces = 0;      // zero area
    size_t facesAgainstNormals = 0;  // face front and the mean of its vertex normals disagree
    size_t badNormals = 0;           // vertex normals not of unit length
    bool closed() const { return faces > 0 && openEdges == 0 && overusedEdges == 0; }
    // A closed solid whose faces, windings and normals all agree: what a generated solid must be.
    bool solid() const {
        return closed() && misorientedEdges == 0 && degenerateFaces == 0 &&
               facesAgainstNormals == 0 && badNormals == 0;
    }
    std::string describe() const;
};

// Examines the faces of `materialFilter` (-1 = every face).
MeshReport checkMesh(const MeshBuilder& mesh, float weld = 1e-4f, int materialFilter = -1);

}  // namespace kit
