/*
 * Puts a capture's output on disk and lets a signal stop it between steps. Write failures come
 * back as text holding the path and the system's reason. A WavStream goes through open, append and
 * close, in that order, because the lengths in its header are known only at the end. PNGs pass
 * through a bounded queue to worker threads, which share one error under a mutex; finish() lets
 * them drain the queue before joining them.
 */
#include "capture_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/image/image.h"

namespace {

// This type may be written in a signal handler and read outside it. A later signal overwrites the
// number of an earlier one.
volatile sig_atomic_t stopRequest = 0;

void onStopSignal(int signal) {
    stopRequest = signal;
}

// Shifts out the low byte first, whatever the machine's own byte order: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void putLittle(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::string systemReason(int error) {
    return std::strerror(error);
}

// An unset or empty TMPDIR leads to /tmp without a notice.
std::string temporaryFolder(std::string* notice) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        struct stat st {};
        std::string why;
        // Creating files in a folder takes both write and search permission, hence the two access
        // bits. An empty reason means the folder is usable.
        if (stat(tmpdir, &st) != 0)
            why = systemReason(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "not a folder";
        else if (access(tmpdir, W_OK | X_OK) != 0)
            why = systemReason(errno);
        if (why.empty())
            return tmpdir;
        *notice = std::string("TMPDIR ") + tmpdir + " cannot hold temporary files (" + why +
                  "); using /tmp";
    }
    return "/tmp";
}

// An existing file at the path is truncated at once, and a later failure removes it, so its old
// content is lost either way.
bool writeWholeFile(const std::string& path, const void* bytes, size_t size, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = path + ": " + systemReason(errno);
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    int failure = 0;
    // One write may take fewer bytes than asked, so the loop moves on by what was taken.
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        // Stop signals are installed without SA_RESTART and can interrupt the write; trying again
        // keeps the file whole.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is given as the reason.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    // Closing can reveal a delayed write error, but an earlier failure keeps its own reason.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0)
        return true;
    *error = path + ": " + systemReason(failure);
    ::unlink(path.c_str());
    return false;
}

WavStream::~WavStream() {
    if (file_)
        std::fclose(file_);
}

bool WavStream::fail(std::string* error) {
    // Saved first, since building the text may change errno. Text already in error is kept, so
    // callers pass an empty string to learn this reason.
    const int why = errno;
    if (error->empty())
        *error = path_ + ": " + systemReason(why ? why : EIO);
    return false;
}

bool WavStream::open(const std::string& path, int channels, int rate, std::string* error) {
    path_ = path;
    channels_ = channels;
    frames_ = 0;
    file_ = std::fopen(path.c_str(), "wbe");
    if (!file_)
        return fail(error);
    // The header of an empty stream; close() writes the lengths.
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, 1, 2);  // PCM
    putLittle(header + 22, static_cast<uint32_t>(channels), 2);
    putLittle(header + 24, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
    putLittle(header + 28, static_cast<uint32_t>(rate * channels * 2), 4);
    putLittle(header + 32, static_cast<uint32_t>(channels * 2), 2);
    putLittle(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
        return fail(error);
    return true;
}

// A frame is one sample per channel: 1024 stereo frames are 2048 samples, or 4096 bytes. The
// stream must be open.
bool WavStream::append(const int16_t* samples, size_t frameCount, std::string* error) {
    const size_t count = frameCount * static_cast<size_t>(channels_);
    // The file is little-endian, as is every machine this runs on; convert where it is not.
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i)
        putLittle(&bytes[2 * i], static_cast<uint16_t>(samples[i]), 2);
    // Keeps fail() from reporting a stale error of some earlier call.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return fail(error);
    frames_ += frameCount;
    return true;
}

bool WavStream::close(std::string* error) {
    if (!file_)
        return false;
    const uint32_t dataBytes =
        static_cast<uint32_t>(frames_ * static_cast<uint64_t>(channels_) * 2);
    uint8_t riff[4], data[4];
    // The RIFF length leaves out its own first 8 bytes, so 44 header bytes count as 36: 176400
    // bytes of sound give 176436.
    putLittle(riff, 36 + dataBytes, 4);
    putLittle(data, dataBytes, 4);
    errno = 0;
    const bool ok = std::fflush(file_) == 0 && std::fseek(file_, 4, SEEK_SET) == 0 &&
                    std::fwrite(riff, 1, 4, file_) == 4 && std::fseek(file_, 40, SEEK_SET) == 0 &&
                    std::fwrite(data, 1, 4, file_) == 4 && std::fflush(file_) == 0;
    // fclose may change errno, so the reason of the failed step is saved here and restored for
    // fail().
    const int why = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok && closed)
        return true;
    errno = why;
    return fail(error);
}

void Leftovers::keep(const std::string& path) {
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void Leftovers::removeAll() {
    // Newest first, so a file added after its folder goes before it. The error_code form keeps
    // filesystem errors from throwing out of the destructor, which calls this.
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
        std::error_code ec;
        std::filesystem::remove_all(*it, ec);
    }
    paths_.clear();
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns so the loop sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
    return stopRequest;
}

// The mutex guards queue, done and error. Width and height are set before the threads start and
// only read afterwards. Workers sleep on ready until there is a job or the end; add() sleeps on
// space until the queue has room.
struct PngWriterPool::Shared {
    struct Job {
        std::string path;
        std::vector<uint8_t> pixels;
    };
    int width, height;
    std::vector<std::thread> workers;
    std::deque<Job> queue;
    mutable std::mutex mutex;
    std::condition_variable ready, space;
    bool done = false;
    std::string error;

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [this] { return done || !queue.empty(); });
                // An empty queue here means done is set, so workers leave only once all queued
                // pictures are taken.
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            space.notify_one();
            write(job);
        }
    }

    void write(const Job& job) {
        {
            // After a failure the rest is dropped: the capture stops at that frame.
            std::lock_guard lock(mutex);
            if (!error.empty())
                return;
        }
        // Encoding and writing run without the lock, so workers proceed in parallel.
        const std::vector<uint8_t> png = lv::image::encodePng(width, height, job.pixels.data());
        std::string why;
        if (png.empty())
            why = job.path + ": the picture does not encode";
        else if (writeWholeFile(job.path, png.data(), png.size(), &why))
            return;
        std::lock_guard lock(mutex);
        // Another worker may have failed meanwhile; the first reason stays.
        if (error.empty())
            error = why;
    }
};

PngWriterPool::PngWriterPool(int width, int height) : shared_(new Shared) {
    shared_->width = width;
    shared_->height = height;
    // Half the hardware threads, so 8 give 4 writers. The count may be reported as 0, which still
    // gives one.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency() / 2);
    try {
        for (unsigned i = 0; i < n; ++i) shared_->workers.emplace_back([this] { shared_->work(); });
    } catch (const std::system_error&) {
        // Short of threads: fewer writers, or none and add() writes each picture itself.
    }
}

PngWriterPool::~PngWriterPool() {
    finish();
    delete shared_;
}

void PngWriterPool::add(std::string path, std::vector<uint8_t> pixels) {
    // With no workers the wait below would never end, as 0 < 0 is false.
    if (shared_->workers.empty()) {
        shared_->write({std::move(path), std::move(pixels)});
        return;
    }
    // Blocks the caller at two waiting pictures per worker, which bounds memory: 4 workers allow
    // 8.
    std::unique_lock lock(shared_->mutex);
    shared_->space.wait(lock,
                        [this] { return shared_->queue.size() < 2 * shared_->workers.size(); });
    shared_->queue.push_back({std::move(path), std::move(pixels)});
    shared_->ready.notify_one();
}

bool PngWriterPool::failed() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->error.empty();
}

std::string PngWriterPool::error() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

// May run again from the destructor, as joined threads are skipped. No add() may follow, since no
// worker is left to empty the queue.
bool PngWriterPool::finish() {
    {
        // Setting done under the lock keeps a worker from missing the wake-up between its check
        // and its sleep.
        std::lock_guard lock(shared_->mutex);
        shared_->done = true;
    }
    shared_->ready.notify_all();
    for (std::thread& w : shared_->workers)
        if (w.joinable())
            w.join();
    return !failed();
}
