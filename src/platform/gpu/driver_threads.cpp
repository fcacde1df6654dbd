#include "platform/gpu/device.h"

#include "platform/os/system.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace lv::gpu {

namespace {

// Threads the software rasteriser leaves for the rest of the process: the sound's and one
// decoder's.
constexpr unsigned kThreadsKeptForTheShow = 2;

void* holdUntilReleased(void* gate) {
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(gate));
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(gate));
    return nullptr;
}

// How many threads, up to `wanted`, this process can have running at once beside its own.
unsigned threadsThatCanStart(unsigned wanted) {
    // Every probe thread waits on the gate until the last has been asked for, so that they all
    // count against the limit at once.
    pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&gate);
    std::vector<pthread_t> started;
    started.reserve(wanted);
    for (unsigned i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, holdUntilReleased, &gate) != 0)
            break;
        started.push_back(thread);
    }
    pthread_mutex_unlock(&gate);
    for (pthread_t thread : started) pthread_join(thread, nullptr);
    pthread_mutex_destroy(&gate);
    return static_cast<unsigned>(started.size());
}

}  // namespace

void fitDriverThreadsToLimit() {
    // Once a process: the show asks before its window and again before each context, and a
    // probe starts a thread a core.
    static bool probed = false;
    if (probed)
        return;
    probed = true;
    // The user's own choice stands.
    if (std::getenv("LP_NUM_THREADS") != nullptr)
        return;
    // Mesa's software rasteriser starts a thread a core and, when one of them cannot start
    // (a process or thread limit such as prlimit --nproc), waits for it for ever on the first
    // draw. Where the machine's threads are short it is told beforehand how many it may have;
    // 0 makes it rasterise on the drawing thread.
    // It starts one a core it may run on (its affinity mask, like ours).
    const unsigned cores = lv::os::usableCores();
    const unsigned wanted = cores + kThreadsKeptForTheShow;
    const unsigned available = threadsThatCanStart(wanted);
    if (available >= wanted)
        return;
    const unsigned driver =
        available > kThreadsKeptForTheShow ? available - kThreadsKeptForTheShow : 0;
    setenv("LP_NUM_THREADS", std::to_string(driver).c_str(), 0);
}

}  // namespace lv::gpu
