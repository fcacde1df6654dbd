/*
 * Runs media tools as child processes and gives callers the small helpers around them: a PATH
 * lookup, a WAV encoder and a duration probe. A run goes from start, which forks the program with
 * its output on a pipe, through any number of writes to finish or kill, which reaps the child. The
 * child's output gathers in messages_, where finish looks for the reason of a failure and
 * mediaDuration for the number ffprobe printed. pid_ and both descriptors are -1 while no child
 * runs, and the destructor relies on that.
 */
#include "video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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
    // The bound is inclusive so that a trailing empty entry still counts: for "/bin:" the second
    // round starts at 5, the size, and tries the working directory.
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        // An empty entry of PATH is the working directory.
        std::string candidate =
            colon > start ? dirs.substr(start, colon - start) : std::string(1, '.');
        candidate.append("/").append(name);
        struct stat st {};
        // Directories can carry the execute bit too, hence the test for a regular file.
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
// Low half first, so 0x12345678 becomes the bytes 78 56 34 12 on any host.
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
    // The RIFF size leaves out its own 8 bytes of tag and size: 44 header bytes less 8 is 36.
    put32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    // Bytes per second; 44100 Hz stereo gives 44100 * 2 * 2 = 176400, and the frame size after it
    // is 4.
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
    if (pid_ > 0)
        kill();
}

bool FfmpegPipe::start(const std::vector<std::string>& arguments, std::string* error, bool feed,
                       const char* program) {
    int input[2] = {-1, -1}, messages[2] = {-1, -1};
    // Close-on-exec keeps the raw pipe ends out of the program. If the child inherited the write
    // end of its own input, closing fd_ would never give it an end of file.
    if ((feed && pipe2(input, O_CLOEXEC) != 0) || pipe2(messages, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        for (int fd : {input[0], input[1], messages[0]})
            if (fd >= 0)
                close(fd);
        return false;
    }
    // Built before the fork because allocating is not allowed in the child. The pointers borrow
    // from arguments, which outlives the exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        for (int fd : {input[0], input[1], messages[0], messages[1]})
            if (fd >= 0)
                close(fd);
        return false;
    }
    if (pid == 0) {
        // Only what async-signal-safe calls can do between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; the changed
        // parent pid shows it.
        if (getppid() != parent)
            _exit(127);
        setpgid(0, 0);
        // An ignored signal stays ignored across exec, and this process ignores SIGPIPE after its
        // first start.
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigaction(SIGINT, &dflt, nullptr);
        sigaction(SIGTERM, &dflt, nullptr);
        sigaction(SIGPIPE, &dflt, nullptr);
        if (feed) {
            // The copy made by dup2 loses the close-on-exec flag, so it survives into the program.
            dup2(input[0], STDIN_FILENO);
        } else {
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0)
                dup2(null, STDIN_FILENO);
        }
        dup2(messages[1], STDOUT_FILENO);
        dup2(messages[1], STDERR_FILENO);
        execvp(program, argv.data());
        // Reached only when exec failed. start has no view of this and still returns true; finish
        // then reports exit code 127.
        _exit(127);
    }
    if (feed) {
        // While this process held the read end, a write after the child's death would not fail
        // with EPIPE.
        close(input[0]);
        fd_ = input[1];
    }
    // Held open here, this end would keep finish from ever reading an end of file.
    close(messages[1]);
    messagesFd_ = messages[0];
    fcntl(messagesFd_, F_SETFL, fcntl(messagesFd_, F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    // A dying ffmpeg must surface as a write error, not kill us.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

// Reads until the pipe is empty when non-blocking (EAGAIN), or until the child's end closes when
// finish has made it blocking.
void FfmpegPipe::collectMessages() {
    if (messagesFd_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(messagesFd_, buffer, sizeof buffer);
        if (n > 0) {
            // The last few kilobytes say why; older lines are dropped.
            messages_.append(buffer, static_cast<size_t>(n));
            if (messages_.size() > 16384)
                messages_.erase(0, messages_.size() - 16384);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

bool FfmpegPipe::write(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        collectMessages();
        // The pipe may take only part of the data; the loop sends the rest and collects messages
        // between the parts.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            // A signal while ffmpeg is busy: the frame is still written whole, since a torn
            // frame would end the video on garbage.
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
    // Blocking reads now: the pipe ends when ffmpeg does.
    if (messagesFd_ >= 0)
        fcntl(messagesFd_, F_SETFL, fcntl(messagesFd_, F_GETFL) & ~O_NONBLOCK);
    // Drained before the wait, since a child stuck on a full output pipe could not exit.
    collectMessages();
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared once reaped, as the system may give the number to another process that kill must not
    // hit.
    pid_ = -1;
    if (messagesFd_ >= 0)
        close(messagesFd_);
    messagesFd_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    const std::string reason = ffmpegReason(messages_);
    *error = !reason.empty()     ? reason
             : WIFEXITED(status) ? "ffmpeg exited with code " + std::to_string(WEXITSTATUS(status))
                                 : "ffmpeg was killed";
    return false;
}

void FfmpegPipe::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    for (int* fd : {&fd_, &messagesFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool runFfmpeg(const std::vector<std::string>& arguments, std::string* error) {
    FfmpegPipe ffmpeg;
    return ffmpeg.start(arguments, error, false) && ffmpeg.finish(error);
}

std::string ffmpegReason(const std::string& messages) {
    std::string best;
    size_t start = 0;
    while (start < messages.size()) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos)
            end = messages.size();
        std::string line = messages.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line == "Conversion failed!")
            continue;
        if (line[0] == '[') {
            // Trailing spaces are already gone, so "] " cannot end the line and the erase leaves
            // some text.
            const size_t close = line.find("] ");
            if (close != std::string::npos)
                line.erase(0, close + 2);
        }
        // The system's own reason wins over ffmpeg's words around it.
        if (line.find(std::strerror(ENOSPC)) != std::string::npos)
            return std::strerror(ENOSPC);
        best = line;
    }
    return best;
}

bool mediaDuration(const std::string& path, double* seconds, std::string* error, bool pictureOnly) {
    FfmpegPipe probe;
    // The "file:" prefix keeps a colon in the path from being read as a protocol name.
    const std::vector<std::string> args =
        pictureOnly ? std::vector<std::string>{"-v",  "error",         "-select_streams",
                                               "v:0", "-show_entries", "stream=duration",
                                               "-of", "csv=p=0",       "file:" + path}
                    : std::vector<std::string>{"-v",  "error",   "-show_entries", "format=duration",
                                               "-of", "csv=p=0", "file:" + path};
    if (!probe.start(args, error, false, "ffprobe"))
        return false;
    if (!probe.finish(error))
        return false;
    char* end = nullptr;
    *seconds = std::strtod(probe.messages().c_str(), &end);
    // Output such as "12.48" parses; "N/A" or an empty output leaves end at the start and counts
    // as failure.
    if (end == probe.messages().c_str() || *seconds <= 0.0) {
        *error = "the file holds no playable stream";
        return false;
    }
    return true;
}
