// A child process for the end-to-end tests: started in a folder on a display, waited for
// with a time limit, and killed if the test leaves it running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

// What a child gets besides its arguments: files for its standard output and error (empty: the
// test's own), and variables set in its environment only.
struct ChildSetup {
    std::string out;
    std::string err;
    std::vector<std::pair<std::string, std::string>> env;
};

class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill(); }

    void start(const std::vector<std::string>& argv, const std::string& dir,
               const std::string& display, const ChildSetup& setup = {}) {
        code_.reset();  // a child started again after it ended
        pid_ = fork();
        if (pid_ == 0) {
            // Ended with the test process, also when that ends without cleaning up.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (!dir.empty() && chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            if (!display.empty()) {
                setenv("DISPLAY", display.c_str(), 1);
            }
            for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
            if (!redirect(setup.out, STDOUT_FILENO) || !redirect(setup.err, STDERR_FILENO)) {
                _exit(127);
            }
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    // The exit code once the process has ended within `limit`; nullopt if it still runs.
    std::optional<int> waitFor(Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!poll() && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return code_;
    }
    bool running() { return !poll(); }
    void kill() {
        if (pid_ > 0 && !code_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    // In the child: `fd` writes to `path` from now on (nothing to do for an empty path).
    static bool redirect(const std::string& path, int fd) {
        if (path.empty())
            return true;
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0)
            return false;
        const bool ok = dup2(file, fd) >= 0;
        close(file);
        return ok;
    }

    // True once the process has ended (its exit code is then in code_).
    bool poll() {
        if (code_ || pid_ <= 0) {
            return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) {
            return false;
        }
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> code_;
};

}  // namespace e2e
