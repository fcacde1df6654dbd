// Independent start-up jobs spread over the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/system.h"

// The threads a runner could not start are no failure: the ones that did start, and the calling
// thread, take the jobs that would have gone to them.
struct StdThreadStarter {
    template <class Work>
    std::thread operator()(Work&& work) const {
        return std::thread(std::forward<Work>(work));
    }
};

// Runs job(i) once for every i in [0, count), on the calling thread and up to `threads - 1`
// started by `start` (a callable taking the work and returning a joinable std::thread; one that
// throws std::system_error, as std::thread does when the system has no thread to give, stops
// the runner asking for more). Jobs are taken in index order, so a caller that lists its largest
// jobs first keeps the last thread from starting a big one alone. A job that throws stops the
// jobs not yet taken; once every thread has finished, the first exception is rethrown here.
template <class Job, class Start = StdThreadStarter>
void runParallelJobsOn(size_t threads, size_t count, const Job& job, const Start& start = {}) {
    threads = std::min(threads, count);
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto worker = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    if (threads > 1) {
        try {
            pool.reserve(threads - 1);
            for (size_t t = 1; t < threads; ++t) pool.push_back(start(worker));
        } catch (const std::system_error&) {
            // Fewer helpers than asked for; the calling thread always works.
        } catch (const std::bad_alloc&) {
            // A thread's stack or bookkeeping did not fit: as above.
        }
    }
    worker();
    for (std::thread& thread : pool) thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// runParallelJobsOn with one thread a core this process may run on.
template <class Job>
void runParallelJobs(size_t count, const Job& job) {
    runParallelJobsOn(lv::os::usableCores(), count, job);
}
