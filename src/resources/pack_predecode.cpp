#include "resources/pack_predecode.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "resources/parallel_jobs.h"
#include "resources/resource_pack.h"

namespace {

struct Predecoded {
    bool picturesDone = false;
    bool meshesDone = false;
    std::map<const PackEntry*, lv::image::MipChain> pictures;
    std::map<const PackEntry*, PredecodedMesh> meshes;
};

Predecoded& predecoded() {
    static Predecoded* const thePredecoded = new Predecoded;
    return *thePredecoded;
}

bool hasExtension(const PackEntry& entry, const char* extension) {
    const size_t length = strnlen(entry.name, sizeof entry.name);
    const size_t n = std::strlen(extension);
    return length >= n && strncasecmp(entry.name + length - n, extension, n) == 0;
}

// The pack's entries with `extension`, largest first.
std::vector<const PackEntry*> entriesWith(const char* extension) {
    std::vector<const PackEntry*> found;
    for (const PackEntry& entry : ResourcePack::instance()->entries) {
        if (hasExtension(entry, extension)) {
            found.push_back(&entry);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const PackEntry* a, const PackEntry* b) { return a->size > b->size; });
    return found;
}

}  // namespace

const lv::image::MipChain* predecodedPicture(const PackEntry& entry) {
    Predecoded& p = predecoded();
    if (!p.picturesDone) {
        p.picturesDone = true;
        const std::vector<const PackEntry*> todo = entriesWith(".png");
        std::vector<lv::image::MipChain> chains(todo.size());
        std::vector<char> ok(todo.size(), 0);
        runParallelJobs(todo.size(), [&](size_t i) {
            ok[i] = lv::image::decodeMipChain(todo[i]->data, todo[i]->size, &chains[i]);
        });
        for (size_t i = 0; i < todo.size(); ++i) {
            if (ok[i]) {
                p.pictures.emplace(todo[i], std::move(chains[i]));
            }
        }
    }
    const auto found = p.pictures.find(&entry);
    return found == p.pictures.end() ? nullptr : &found->second;
}

const PredecodedMesh* predecodedMesh(const PackEntry& entry) {
    Predecoded& p = predecoded();
    if (!p.meshesDone) {
        p.meshesDone = true;
        const std::vector<const PackEntry*> todo = entriesWith(".x");
        std::vector<PredecodedMesh> meshes(todo.size());
        runParallelJobs(todo.size(), [&](size_t i) {
            meshes[i].mesh =
                lv::mesh::Mesh::decodeX(todo[i]->data, todo[i]->size, &meshes[i].materials);
        });
        for (size_t i = 0; i < todo.size(); ++i) {
            if (meshes[i].mesh) {
                p.meshes.emplace(todo[i], std::move(meshes[i]));
            }
        }
    }
    const auto found = p.meshes.find(&entry);
    return found == p.meshes.end() ? nullptr : &found->second;
}

void releasePredecoded() {
    Predecoded& p = predecoded();
    p.pictures.clear();
    p.meshes.clear();
    // Requests after this decode alone: the start-up batch is over.
    p.picturesDone = true;
    p.meshesDone = true;
}

void forgetPredecoded() {
    Predecoded& p = predecoded();
    p.pictures.clear();
    p.meshes.clear();
    p.picturesDone = false;
    p.meshesDone = false;
}
