// Start-up under limits, as a user meets them with prlimit or ulimit: lumenvale-capture run in
// a child whose limits are set between fork and exec.
//
// Threads: RLIMIT_NPROC counts the processes and threads of the real user, and root is never
// held to it, so as root the child runs as "nobody" (who owns nothing else here): with a limit
// of 1 it has no thread to start at all. Nothing tells the GL driver how many threads it may
// have: the show finds out itself (without that the driver waits for ever for threads that never
// started). Start-up must go on without threads and render the same picture.
//
// Address space: RLIMIT_AS cannot be combined with AddressSanitizer (its shadow alone is far
// larger), so that test runs in builds without it (the debug preset) and is skipped there.
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LV_BINARY_DIR;
constexpr uid_t kNobody = 65534;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Limits {
    std::optional<rlim_t> threads;       // RLIMIT_NPROC
    std::optional<rlim_t> addressSpace;  // RLIMIT_AS, bytes
};

// In the child: the limits, and the user they bind. false when they could not be set.
bool applyLimits(const Limits& limits) {
    if (limits.threads) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            return false;
        const rlimit nproc{*limits.threads, *limits.threads};
        if (setrlimit(RLIMIT_NPROC, &nproc) != 0)
            return false;
    }
    if (limits.addressSpace) {
        const rlimit as{*limits.addressSpace, *limits.addressSpace};
        if (setrlimit(RLIMIT_AS, &as) != 0)
            return false;
    }
    return true;
}

struct Outcome {
    int code = -1;       // exit code, or 128 + signal
    std::string errors;  // standard error
};

// lumenvale-capture ARGS in `dir`, under `limits`, standard error kept.
Outcome capture(const fs::path& dir, const std::vector<std::string>& args, const Limits& limits) {
    const fs::path errFile = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("LP_NUM_THREADS");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // its exit-time scan needs a thread
        unsetenv("DISPLAY");
        if (chdir(dir.c_str()) != 0 || !freopen(errFile.c_str(), "w", stderr) ||
            !applyLimits(limits))
            _exit(121);
        const std::string program = kBinaryDir + "/lumenvale-capture";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.errors = readText(errFile);
    return run;
}

// Whether a child under `limits` can start one thread: the limit must really bite.
bool threadStartsUnder(const Limits& limits) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!applyLimits(limits))
            _exit(121);
        pthread_t thread;
        const int started = pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
        if (started == 0)
            pthread_join(thread, nullptr);
        _exit(started == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 121) << "the limits were refused";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StartupLimits : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumenvale-limits-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // The child may run as another user: it reads the pack and writes its pictures here.
        fs::permissions(dir, fs::perms::all);
        fs::create_symlink(kBinaryDir + "/lumenvale.salad", dir / "lumenvale.salad");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(StartupLimits, NoThreadToSpareStartsOnTheDevicesThreadAndRendersTheSamePictures) {
    const Limits noThreads{.threads = 1, .addressSpace = std::nullopt};
    ASSERT_FALSE(threadStartsUnder(noThreads)) << "RLIMIT_NPROC 1 left a thread to start";

    const std::vector<std::string> stills = {"--size", "64x36", "--at", "0,20000", "--out-dir"};
    auto args = [&](const char* out) {
        std::vector<std::string> a = stills;
        a.push_back(out);
        return a;
    };
    fs::create_directories(dir / "free");
    fs::create_directories(dir / "limited");
    fs::permissions(dir / "limited", fs::perms::all);
    const Outcome unlimited = capture(dir, args("free"), {});
    ASSERT_EQ(unlimited.code, 0) << unlimited.errors;
    const Outcome limited = capture(dir, args("limited"), noThreads);
    EXPECT_EQ(limited.code, 0) << limited.errors;
    EXPECT_EQ(limited.errors.find("terminate"), std::string::npos) << limited.errors;
    for (const char* still : {"frame_0000000.png", "frame_0020000.png"}) {
        const std::string want = readText(dir / "free" / still);
        ASSERT_FALSE(want.empty()) << still;
        EXPECT_TRUE(readText(dir / "limited" / still) == want) << still << " differs or is missing";
    }
}

// As `ulimit -v 300000` and `ulimit -v 600000`. Which runs short first depends on the build and
// on timing (the pack is read while the device is made): the device ("directx init failed!",
// exit 1) or the pack, which then names what did not fit and ends with -1. Either is the show's
// own message; an uncaught exception or a signal is not.
TEST_F(StartupLimits, TooLittleAddressSpaceEndsInTheShowsOwnMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "RLIMIT_AS cannot be set under AddressSanitizer; run in the debug preset";
#else
    for (const rlim_t kilobytes : {rlim_t{300000}, rlim_t{600000}}) {
        SCOPED_TRACE(testing::Message() << kilobytes << " KB");
        const Outcome run = capture(dir, {"--size", "64x36", "--at", "0", "--out-dir", "."},
                                    {.threads = std::nullopt, .addressSpace = kilobytes * 1024});
        EXPECT_EQ(run.errors.find("terminate"), std::string::npos) << run.errors;
        if (run.code == 1) {
            EXPECT_NE(run.errors.find("directx init failed!"), std::string::npos) << run.errors;
            continue;
        }
        EXPECT_EQ(run.code, 255) << run.errors;
        EXPECT_NE(run.errors.find("ERROR: Resource file \"" + kBinaryDir +
                                  "/lumenvale.salad\" is damaged: "),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("memory"), std::string::npos) << run.errors;
    }
#endif
}

}  // namespace
