// Pictures and meshes of the pack decoded ahead of their first use, all at once on the other
// cores.
//
// The show asks for textures and meshes one at a time, in its own order, and each must reach the
// device in that order from the device's thread. What costs is the decode before it (PNG, mip
// chain, X parse), which needs no device: a batch decodes every picture and mesh of the pack on
// worker threads, those the show names first in its order of asking, and each request waits only
// for its own entry (or decodes it itself when no worker has taken it yet), then uploads it. The
// show starts the batch as soon as the pack is read, while the device is still being made; the
// first request starts it otherwise. A request for an entry that was not decoded ahead (or whose
// decode failed) decodes it alone, as before, so the result and any failure stay exactly what
// they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "platform/mesh/mesh.h"

struct PackEntry;
class ResourcePack;

// Starts decoding every picture and mesh of `pack` ahead, unless a batch was started (or
// released) already: the entries named in `first` in that order (the order the device's thread
// will ask for them), then the rest, the largest first. The device's thread has its own work,
// so the batch has one worker fewer than the cores the process may use (at least one). The
// show starts it on the pack's reading thread as soon as the pack is there (ResourcePack::
// prefetch), so the decoding overlaps the making of the device; otherwise the first request
// starts it for ResourcePack::instance(), largest first. `pack` must outlive the batch
// (releasePredecoded, forgetPredecoded).
void startPredecoding(const ResourcePack& pack, const std::vector<std::string>& first);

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
