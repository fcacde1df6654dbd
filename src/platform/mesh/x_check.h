// platform/mesh (private): the gate in front of the X importer.
//
// The importer underneath trusts the file: counts size its allocations before anything is read,
// face indices equal to the vertex count slip through, skinning data writes out of bounds, and a
// damaged binary token moves its read position past the end. checkX reads the file the way the
// importer will (the same tokens in the same order, text and binary alike) and refuses it, with
// a reason, unless every count fits in the bytes that remain, every index is inside its table,
// and everything it holds is of the subset the show uses: frames, transforms, meshes, normals,
// one set of texture coordinates, material lists with their materials inline, materials and
// texture names. Skinning, animation, vertex colours and materials referenced by name are
// refused; other objects are skipped by both, token by token.
//
// Compressed files are inflated here rather than by the importer; `plain` then holds the same
// file uncompressed, which is what the importer is given.
//
// Bounds: every element the importer stores (a vertex, a face, a corner, a material) stands on
// at least two bytes of the uncompressed file, so the importer's memory is a fixed multiple of
// that size; a compressed file inflates to at most kMaxInflatedBytes. The check itself is one
// pass, linear in the size, with its own memory at four bytes per face. Frames nest at most
// kMaxFrameDepth deep and a mesh has at most kMaxMaterials materials, which keeps the
// importer's per-material pass over the faces linear too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lv::mesh::detail {

inline constexpr size_t kMaxFrameDepth = 32;
inline constexpr size_t kMaxMaterials = 256;
inline constexpr size_t kMaxTextureName = 1024;
inline constexpr size_t kMaxInflatedBytes = size_t(64) << 20;

// true when the importer may read the file. For a compressed file `plain` receives the
// uncompressed file (header included); otherwise it is left empty and the bytes are used as is.
bool checkX(const void* data, size_t size, std::vector<char>* plain, std::string* error);

}  // namespace lv::mesh::detail
