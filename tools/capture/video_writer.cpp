#include "video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool commandOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        // An empty entry of PATH is the working directory.
        std::string candidate =
            colon > start ? dirs.substr(start, colon - start) : std::string(1, '.');
        candidate.append("/").append(name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}
}  // namespace

std::vector<uint8_t> encodeWav(const int16_t* samples, size_t frameCount, int channels, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(frameCount * channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto tag = [&out](const char(&fourCc)[5]) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(fourCc[i]));
    };
    tag("RIFF");
    put32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate * channels * 2));
    put16(out, static_cast<uint32_t>(channels * 2));
    put16(out, 16);
    tag("data");
    put32(out, dataBytes);
    for (size_t i = 0; i < frameCount * channels; ++i)
        put16(out, static_cast<uint16_t>(samples[i]));
    return out;
}

FfmpegPipe::~FfmpegPipe() {
    if (fd_ >= 0) {
        std::string ignored;
        finish(&ignored);
    }
}

bool FfmpegPipe::start(const std::vector<std::string>& arguments, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    close(fds[0]);
    fd_ = fds[1];
    pid_ = pid;
    // A dying ffmpeg must surface as a write error, not kill us.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool FfmpegPipe::write(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FfmpegPipe::finish(std::string* error) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (pid_ < 0)
        return false;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    *error = WIFEXITED(status) ? "ffmpeg exited with code " + std::to_string(WEXITSTATUS(status))
                               : "ffmpeg was killed";
    return false;
}
