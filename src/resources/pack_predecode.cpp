#include "resources/pack_predecode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/system.h"
#include "resources/resource_pack.h"

namespace {

bool hasExtension(const PackEntry& entry, const char* extension) {
    const size_t length = strnlen(entry.name, sizeof entry.name);
    const size_t n = std::strlen(extension);
    return length >= n && strncasecmp(entry.name + length - n, extension, n) == 0;
}

// Every picture and mesh of the pack as one batch of jobs, decoded by worker threads while the
// device's thread goes on with the start-up: the entries named first in the order given (the
// order the device's thread will ask for them, so that it finds each one ready), then the rest,
// the largest first. A request waits only for its own entry; one whose job no worker has taken
// yet runs it itself.
class Batch {
public:
    Batch(const ResourcePack& pack, const std::vector<std::string>& first, size_t workers) {
        for (const PackEntry& entry : pack.entries) {
            if (hasExtension(entry, ".png"))
                jobs_.push_back({&entry, true, kUnnamed});
            else if (hasExtension(entry, ".x"))
                jobs_.push_back({&entry, false, kUnnamed});
        }
        for (size_t n = 0; n < first.size(); ++n) {
            for (Job& job : jobs_) {
                if (job.rank == kUnnamed &&
                    std::strncmp(job.entry->name, first[n].c_str(), sizeof job.entry->name) == 0)
                    job.rank = n;
            }
        }
        std::stable_sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.entry->size > b.entry->size;
        });
        for (size_t i = 0; i < jobs_.size(); ++i) index_.emplace(jobs_[i].entry, i);
        chains_.resize(jobs_.size());
        meshes_.resize(jobs_.size());
        state_ = std::make_unique<std::atomic<int>[]>(jobs_.size());
        for (size_t i = 0; i < jobs_.size(); ++i) state_[i] = kQueued;
        workers = std::min(jobs_.size(), std::max<size_t>(1, workers));
        // Short of threads, the ones that started do it all; with none, each request decodes
        // its own entry on the device's thread, as without a batch.
        try {
            workers_.reserve(workers);
            for (size_t t = 0; t < workers; ++t) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    // Jobs already running finish; the rest are left.
    ~Batch() {
        next_ = jobs_.size();
        for (std::thread& worker : workers_) worker.join();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    const lv::image::MipChain* picture(const PackEntry& entry) {
        const size_t i = await(entry, true);
        return i == kNone ? nullptr : &chains_[i];
    }
    const PredecodedMesh* mesh(const PackEntry& entry) {
        const size_t i = await(entry, false);
        return i == kNone ? nullptr : &meshes_[i];
    }

private:
    static constexpr int kQueued = 0, kRunning = 1, kDecoded = 2, kFailed = 3;
    static constexpr size_t kNone = ~size_t{0};
    static constexpr size_t kUnnamed = ~size_t{0};
    struct Job {
        const PackEntry* entry;
        bool picture;
        size_t rank;  // place in the order asked for; kUnnamed for the rest
    };

    // Job i if this thread is the first to take it.
    void runIfQueued(size_t i) {
        int expected = kQueued;
        if (!state_[i].compare_exchange_strong(expected, kRunning))
            return;
        const PackEntry& entry = *jobs_[i].entry;
        bool ok = false;
        try {
            if (jobs_[i].picture) {
                ok = lv::image::decodeMipChain(entry.data, entry.size, &chains_[i]);
            } else {
                meshes_[i].mesh =
                    lv::mesh::Mesh::decodeX(entry.data, entry.size, &meshes_[i].materials);
                ok = meshes_[i].mesh != nullptr;
            }
        } catch (const std::bad_alloc&) {
            // Failed here, the request decodes the entry alone once the others' memory is free,
            // and says what is wrong if it still does not fit.
            chains_[i] = {};
            meshes_[i] = {};
        }
        {
            std::lock_guard lock(mutex_);
            state_[i] = ok ? kDecoded : kFailed;
        }
        done_.notify_all();
    }

    void work() {
        for (size_t i = next_.fetch_add(1); i < jobs_.size(); i = next_.fetch_add(1))
            runIfQueued(i);
    }

    // The job of `entry` once it is decoded; kNone when there is none or it failed.
    size_t await(const PackEntry& entry, bool picture) {
        const auto found = index_.find(&entry);
        if (found == index_.end() || jobs_[found->second].picture != picture)
            return kNone;
        const size_t i = found->second;
        runIfQueued(i);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return state_[i] >= kDecoded; });
        return state_[i] == kDecoded ? i : kNone;
    }

    std::vector<Job> jobs_;
    std::map<const PackEntry*, size_t> index_;
    std::vector<lv::image::MipChain> chains_;
    std::vector<PredecodedMesh> meshes_;
    std::unique_ptr<std::atomic<int>[]> state_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
};

struct Predecoded {
    bool done = false;  // the batch was started (and maybe released since)
    std::unique_ptr<Batch> batch;
};

Predecoded& predecoded() {
    static Predecoded* const thePredecoded = new Predecoded;
    return *thePredecoded;
}

// One worker fewer than the cores: the device's thread has its own work.
size_t workerCount() {
    return std::max<size_t>(1, lv::os::usableCores() - 1);
}

void start(const ResourcePack& pack, const std::vector<std::string>& first) {
    Predecoded& p = predecoded();
    if (p.done)
        return;
    p.done = true;
    try {
        p.batch = std::make_unique<Batch>(pack, first, workerCount());
    } catch (const std::bad_alloc&) {
        // No room to decode ahead: every request decodes its own entry, as without a batch.
    }
}

Batch* batch() {
    if (!predecoded().done)
        start(*ResourcePack::instance(), {});
    return predecoded().batch.get();
}

}  // namespace

void startPredecoding(const ResourcePack& pack, const std::vector<std::string>& first) {
    start(pack, first);
}

const lv::image::MipChain* predecodedPicture(const PackEntry& entry) {
    Batch* b = batch();
    return b ? b->picture(entry) : nullptr;
}

const PredecodedMesh* predecodedMesh(const PackEntry& entry) {
    Batch* b = batch();
    return b ? b->mesh(entry) : nullptr;
}

void releasePredecoded() {
    Predecoded& p = predecoded();
    p.batch.reset();
    // Requests after this decode alone: the start-up batch is over.
    p.done = true;
}

void forgetPredecoded() {
    Predecoded& p = predecoded();
    p.batch.reset();
    p.done = false;
}
