// A child process for the end-to-end tests: started in a folder on a display, waited for
// with a time limit, and killed if the test leaves it running.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill(); }

    void start(const std::vector<std::string>& argv, const std::string& dir,
               const std::string& display) {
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
