// Independent start-up jobs spread over the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs job(i) once for every i in [0, count), on up to one thread a core, and returns when all
// are done. Jobs are taken in index order, so a caller that lists its largest jobs first keeps
// the last thread from starting a big one alone. Jobs must not throw.
template <class Job>
void runParallelJobs(size_t count, const Job& job) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min(count, cores);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
}
