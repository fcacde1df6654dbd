// runParallelJobsOn: each job runs exactly once however many of the threads it asks for the
// system gives, the calling thread working too (alone when none start), and a job's exception
// reaches the caller after every thread has finished.
#include "resources/parallel_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Starts real threads until `allowed` have started, then fails as std::thread does when the
// system has none left.
struct LimitedStarter {
    size_t allowed;
    std::atomic<size_t>* asked;
    template <class Work>
    std::thread operator()(Work&& work) const {
        if (asked->fetch_add(1) >= allowed)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::forward<Work>(work));
    }
};

TEST(ParallelJobs, EveryJobOnceOnTheThreadsThatStarted) {
    struct Case {
        size_t threads;  // asked for, the calling thread included
        size_t allowed;  // threads the system gives
        size_t jobs;
    };
    const Case cases[] = {
        {4, 3, 200},  // all of them
        {4, 1, 200},  // short
        {8, 0, 200},  // none: the calling thread does it all
        {1, 5, 17},   // one asked: no thread started at all
        {6, 6, 2},    // fewer jobs than threads
        {4, 2, 0},    // nothing to do
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.allowed << " allowed, "
                                        << c.jobs << " jobs");
        std::vector<std::atomic<int>> runs(c.jobs);
        std::mutex lock;
        std::set<std::thread::id> workers;
        std::atomic<size_t> asked{0};
        runParallelJobsOn(
            c.threads, c.jobs,
            [&](size_t i) {
                runs[i].fetch_add(1);
                std::lock_guard guard(lock);
                workers.insert(std::this_thread::get_id());
                // Long enough that every started thread gets some.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            },
            LimitedStarter{c.allowed, &asked});
        for (size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i;
        // It asks for one thread fewer than it may use (the caller is one), until one fails.
        const size_t helpers =
            std::min(c.threads, c.jobs) > 1 ? std::min(c.threads, c.jobs) - 1 : 0;
        EXPECT_EQ(asked.load(), std::min(helpers, c.allowed + 1)) << "threads asked for";
        EXPECT_LE(workers.size(), std::min(helpers, c.allowed) + 1);
        if (c.allowed == 0 && c.jobs > 0) {
            EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST(ParallelJobs, AJobThatThrowsReachesTheCallerAfterTheOthersFinish) {
    for (size_t allowed : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(testing::Message() << allowed << " threads allowed");
        std::atomic<int> running{0};
        std::atomic<int> finished{0};
        std::atomic<size_t> asked{0};
        EXPECT_THROW(runParallelJobsOn(
                         4, 100,
                         [&](size_t i) {
                             running.fetch_add(1);
                             if (i == 5)
                                 throw std::runtime_error("job 5");
                             std::this_thread::sleep_for(std::chrono::microseconds(100));
                             finished.fetch_add(1);
                             running.fetch_sub(1);
                         },
                         LimitedStarter{allowed, &asked}),
                     std::runtime_error);
        // The job that threw never counts itself out; every other one had ended.
        EXPECT_EQ(running.load(), 1);
        // The jobs not yet taken when it threw were left.
        EXPECT_LT(finished.load(), 99);
    }
}

}  // namespace
