// A private Xvfb for one test, and xdotool run against it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace lv::e2e {

// Runs a shell command and returns its standard output.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out += buffer;
    }
    pclose(pipe);
    return out;
}

// In a forked child: the child gets SIGTERM when the test process ends, also when it ends
// without cleaning up (a crash, or an exit from inside a library), so that no server or
// window manager outlives its test and stands in the way of later ones.
inline void stopWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

inline bool haveCommand(const char* name) {
    return !run(std::string("command -v ") + name).empty();
}

class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Xvfb picks a free display number itself and writes it to a pipe (-displayfd), so tests
    // running side by side never fight over a number. False when it did not come up.
    bool start(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_ = fork();
        if (pid_ == 0) {
            stopWithParent();
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    const std::string& display() const { return display_; }

    std::string xdotool(const std::string& args) const {
        return run("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace lv::e2e
