// X files through assimp, back into the file's own frame of reference.
//
// assimp's X importer turns what it reads into a right-handed scene on its own: it negates z
// (positions, normals, frame matrices), reverses every face's winding and stores v as 1 - v.
// Running the left-handed conversion (make left-handed, flip UVs, flip winding) over its result
// undoes exactly that, so the file's coordinates, winding and texture coordinates come through.
//
// assimp splits each X mesh into one aiMesh per material that faces use, but it converts every
// material of the mesh's list, used or not, in list order into the scene's material list (X
// files do not share materials between meshes unless they reference a top-level one). So the
// scene's material k is the file's material k, and the aiMeshes are gathered back into one
// subset per material here. Faces are triangulated here as fans (0, i, i + 1) after the winding
// is back to the file's, so a quad splits along the diagonal from its first corner.
#include "platform/mesh/x_import.h"

#include "platform/mesh/x_check.h"

#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace lv::mesh::detail {
namespace {

void readColor(const aiMaterial* material, const char* key, unsigned type, unsigned index,
               float out[4]) {
    aiColor4D color(0.0f, 0.0f, 0.0f, 0.0f);
    // A three-component property (specular, emissive) comes back with alpha 1.
    if (aiGetMaterialColor(material, key, type, index, &color) != AI_SUCCESS)
        return;
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

Material convertMaterial(const aiMaterial* source) {
    Material m;
    readColor(source, AI_MATKEY_COLOR_DIFFUSE, m.diffuse);
    readColor(source, AI_MATKEY_COLOR_SPECULAR, m.specular);
    readColor(source, AI_MATKEY_COLOR_EMISSIVE, m.emissive);
    // The X format has no ambient colour; assimp stores none, so ambient stays zero.
    readColor(source, AI_MATKEY_COLOR_AMBIENT, m.ambient);
    float power = 0.0f;
    if (aiGetMaterialFloat(source, AI_MATKEY_SHININESS, &power) == AI_SUCCESS)
        m.power = power;

    // One TextureFilename lands under "diffuse" (or "normals" for a normal map); several are
    // sorted by words in their names. The show uses one texture per material: take the first
    // one found, diffuse first.
    static const aiTextureType kOrder[] = {aiTextureType_DIFFUSE, aiTextureType_NORMALS,
                                           aiTextureType_HEIGHT,  aiTextureType_SPECULAR,
                                           aiTextureType_AMBIENT, aiTextureType_EMISSIVE};
    for (aiTextureType type : kOrder) {
        aiString path;
        if (source->GetTextureCount(type) > 0 && source->GetTexture(type, 0, &path) == AI_SUCCESS &&
            path.length > 0) {
            m.textureFile = path.C_Str();
            break;
        }
    }
    return m;
}

struct VertexKey {
    float f[8];
    bool operator==(const VertexKey& o) const {
        for (int i = 0; i < 8; ++i)
            if (f[i] != o.f[i])
                return false;
        return true;
    }
};
struct VertexKeyHash {
    size_t operator()(const VertexKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (float value : k.f) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            h = (h ^ bits) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

struct Walker {
    const aiScene* scene;
    MeshData* out;
    std::string* error;

    bool node(const aiNode* n, const aiMatrix4x4& parent) {
        // assimp's matrices act on column vectors: a child's point reaches the world through
        // parent * local.
        const aiMatrix4x4 world = parent * n->mTransformation;
        const bool identity = world.IsIdentity();
        // Normals go through the inverse transpose; a degenerate frame (a zero scale) has none,
        // and its normals are only carried along, renormalised.
        aiMatrix3x3 normalMatrix(world);
        if (normalMatrix.Determinant() != 0.0f)
            normalMatrix.Inverse().Transpose();

        for (unsigned i = 0; i < n->mNumMeshes; ++i) {
            if (n->mMeshes[i] >= scene->mNumMeshes)
                return fail("mesh index out of range");
            if (!mesh(scene->mMeshes[n->mMeshes[i]], world, normalMatrix, identity))
                return false;
        }
        for (unsigned i = 0; i < n->mNumChildren; ++i)
            if (!node(n->mChildren[i], world))
                return false;
        return true;
    }

    bool mesh(const aiMesh* m, const aiMatrix4x4& world, const aiMatrix3x3& normalMatrix,
              bool identity) {
        if (m->mMaterialIndex >= out->subsets.size())
            return fail("material index out of range");
        if (m->HasNormals())
            out->hasNormals = true;
        if (m->HasTextureCoords(0))
            out->hasTexCoords = true;

        // The importer gives every face corner its own vertex; corners with the same position,
        // normal and texture coordinate become one vertex again, in order of first use. (An
        // exact match in a hash map: the importer's own joining step searches all vertices at
        // one position for each of them, which is quadratic when a file piles them up.)
        const size_t base = out->vertices.size();
        std::vector<uint32_t> remap(m->mNumVertices);
        std::unordered_map<VertexKey, uint32_t, VertexKeyHash> seen;
        seen.reserve(m->mNumVertices);
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            VertexKey key{};
            auto put = [&](int i, float value) { key.f[i] = value + 0.0f; };  // -0 joins +0
            put(0, m->mVertices[v].x);
            put(1, m->mVertices[v].y);
            put(2, m->mVertices[v].z);
            if (m->HasNormals()) {
                put(3, m->mNormals[v].x);
                put(4, m->mNormals[v].y);
                put(5, m->mNormals[v].z);
            }
            if (m->HasTextureCoords(0)) {
                put(6, m->mTextureCoords[0][v].x);
                put(7, m->mTextureCoords[0][v].y);
            }
            const auto [it, added] =
                seen.try_emplace(key, static_cast<uint32_t>(out->vertices.size() - base));
            remap[v] = it->second;
            if (!added)
                continue;

            Vertex vertex{};
            aiVector3D p = m->mVertices[v];
            if (!identity)
                p = world * p;
            vertex.position[0] = p.x;
            vertex.position[1] = p.y;
            vertex.position[2] = p.z;
            if (m->HasNormals()) {
                aiVector3D n = m->mNormals[v];
                if (!identity) {
                    n = normalMatrix * n;
                    const float length = n.Length();
                    if (length > 0.0f)
                        n /= length;
                }
                vertex.normal[0] = n.x;
                vertex.normal[1] = n.y;
                vertex.normal[2] = n.z;
            }
            if (m->HasTextureCoords(0)) {
                vertex.uv[0] = m->mTextureCoords[0][v].x;
                vertex.uv[1] = m->mTextureCoords[0][v].y;
            }
            out->vertices.push_back(vertex);
        }

        std::vector<uint32_t>& indices = out->subsets[m->mMaterialIndex];
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            // The X reader drops a corner whose index is past the vertex list, so a face left
            // with fewer than three corners is a damaged file, not a line.
            if (face.mNumIndices < 3)
                return fail("a face with fewer than three valid corners");
            for (unsigned i = 0; i < face.mNumIndices; ++i)
                if (face.mIndices[i] >= m->mNumVertices)
                    return fail("face index out of range");
            for (unsigned i = 1; i + 1 < face.mNumIndices; ++i) {
                indices.push_back(static_cast<uint32_t>(base + remap[face.mIndices[0]]));
                indices.push_back(static_cast<uint32_t>(base + remap[face.mIndices[i]]));
                indices.push_back(static_cast<uint32_t>(base + remap[face.mIndices[i + 1]]));
            }
        }
        return true;
    }

    bool fail(const char* reason) {
        if (error)
            *error = reason;
        return false;
    }
};

}  // namespace

bool importX(const void* data, size_t size, MeshData* out, std::vector<Material>* materials,
             std::string* error) {
    *out = MeshData{};
    if (materials)
        materials->clear();
    if (data == nullptr || size == 0) {
        if (error)
            *error = "empty X data";
        return false;
    }

    Assimp::Importer importer;
    const unsigned flags = aiProcess_MakeLeftHanded | aiProcess_FlipUVs |
                           aiProcess_FlipWindingOrder | aiProcess_ValidateDataStructure;
    // Nothing reaches the importer that the gate has not read through first.
    std::vector<char> plain;
    if (!checkX(data, size, &plain, error))
        return false;
    if (!plain.empty()) {
        data = plain.data();
        size = plain.size();
    }
    const aiScene* scene = importer.ReadFileFromMemory(data, size, flags, "x");
    if (scene == nullptr || scene->mRootNode == nullptr ||
        (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
        if (error) {
            const char* reason = importer.GetErrorString();
            *error = reason && *reason ? reason : "not a loadable X file";
        }
        return false;
    }

    out->subsets.resize(scene->mNumMaterials);
    Walker walker{scene, out, error};
    if (!walker.node(scene->mRootNode, aiMatrix4x4())) {
        *out = MeshData{};
        return false;
    }

    if (!out->vertices.empty()) {
        const float* p = out->vertices[0].position;
        out->min = {p[0], p[1], p[2]};
        out->max = out->min;
        for (const Vertex& v : out->vertices) {
            out->min.x = std::min(out->min.x, v.position[0]);
            out->min.y = std::min(out->min.y, v.position[1]);
            out->min.z = std::min(out->min.z, v.position[2]);
            out->max.x = std::max(out->max.x, v.position[0]);
            out->max.y = std::max(out->max.y, v.position[1]);
            out->max.z = std::max(out->max.z, v.position[2]);
        }
    }

    if (materials) {
        materials->reserve(scene->mNumMaterials);
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
            materials->push_back(convertMaterial(scene->mMaterials[i]));
    }
    return true;
}

}  // namespace lv::mesh::detail
