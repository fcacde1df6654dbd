// Pictures and meshes of the pack decoded ahead of their first use, all at once on every core.
//
// The show asks for textures and meshes one at a time, in its own order, and each must reach the
// device in that order from the device's thread. What costs is the decode before it (PNG, mip
// chain, X parse), which needs no device: the first request starts decoding every picture and
// mesh of the pack on worker threads, largest first, and each request waits only for its own
// entry (or decodes it itself when no worker has taken it yet), then uploads it. A request for an
// entry that was not decoded ahead (or whose decode failed) decodes it alone, as before, so the
// result and any failure stay exactly what they were.
#pragma once

#include <memory>

#include "platform/image/image.h"
#include "platform/mesh/mesh.h"

struct PackEntry;

// The decoded chain of a ".png" entry, or nullptr when there is none for it.
const lv::image::MipChain* predecodedPicture(const PackEntry& entry);

struct PredecodedMesh {
    std::unique_ptr<lv::mesh::Mesh> mesh;  // CPU copies only
    std::vector<lv::mesh::Material> materials;
};
// The decoded mesh of an ".x" entry, or nullptr when there is none for it.
const PredecodedMesh* predecodedMesh(const PackEntry& entry);

// Frees what was decoded ahead once start-up is done; later requests decode their entries alone.
void releasePredecoded();
// Frees it and lets the next pack's first requests decode ahead again (the pack is going away).
void forgetPredecoded();
