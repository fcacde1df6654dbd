#include "resources/pack_predecode.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "resources/parallel_jobs.h"
#include "resources/resource_pack.h"

namespace {

struct Predecoded {
    bool done = false;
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

// Every picture and mesh of the pack in one pool of jobs, the largest entries first, so that
// the start-up waits for the longest single decode rather than for one kind after the other.
void predecodeAll(Predecoded& p) {
    p.done = true;
    struct Job {
        const PackEntry* entry;
        bool picture;
    };
    std::vector<Job> jobs;
    for (const PackEntry& entry : ResourcePack::instance()->entries) {
        if (hasExtension(entry, ".png"))
            jobs.push_back({&entry, true});
        else if (hasExtension(entry, ".x"))
            jobs.push_back({&entry, false});
    }
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& a, const Job& b) { return a.entry->size > b.entry->size; });
    std::vector<lv::image::MipChain> chains(jobs.size());
    std::vector<PredecodedMesh> meshes(jobs.size());
    std::vector<char> ok(jobs.size(), 0);
    runParallelJobs(jobs.size(), [&](size_t i) {
        const PackEntry& entry = *jobs[i].entry;
        if (jobs[i].picture) {
            ok[i] = lv::image::decodeMipChain(entry.data, entry.size, &chains[i]);
        } else {
            meshes[i].mesh = lv::mesh::Mesh::decodeX(entry.data, entry.size, &meshes[i].materials);
            ok[i] = meshes[i].mesh != nullptr;
        }
    });
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!ok[i])
            continue;
        if (jobs[i].picture)
            p.pictures.emplace(jobs[i].entry, std::move(chains[i]));
        else
            p.meshes.emplace(jobs[i].entry, std::move(meshes[i]));
    }
}

}  // namespace

const lv::image::MipChain* predecodedPicture(const PackEntry& entry) {
    Predecoded& p = predecoded();
    if (!p.done)
        predecodeAll(p);
    const auto found = p.pictures.find(&entry);
    return found == p.pictures.end() ? nullptr : &found->second;
}

const PredecodedMesh* predecodedMesh(const PackEntry& entry) {
    Predecoded& p = predecoded();
    if (!p.done)
        predecodeAll(p);
    const auto found = p.meshes.find(&entry);
    return found == p.meshes.end() ? nullptr : &found->second;
}

void releasePredecoded() {
    Predecoded& p = predecoded();
    p.pictures.clear();
    p.meshes.clear();
    // Requests after this decode alone: the start-up batch is over.
    p.done = true;
}

void forgetPredecoded() {
    Predecoded& p = predecoded();
    p.pictures.clear();
    p.meshes.clear();
    p.done = false;
}
