// lumenvale-capture's videos as runs that end early or go wide: stopped by a signal, on a full
// disk, with an unusable TMPDIR, over several jobs, and as segments joined afterwards. The real
// tool on the real pack, at picture sizes small enough to keep each run to seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/pattern_sync.h"
#include "build_pack_test.h"
#include "capture_options.h"
#include "platform/image/image.h"
#include "resources/resource_pack.h"
#include "stage/scene_table.h"
#include "video_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LV_BINARY_DIR;
using Clock = std::chrono::steady_clock;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a capture's standard error that are not its progress line.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            const bool progress = line.find(" frames, ") != std::string::npos &&
                                  line.find(" left") != std::string::npos;
            if (!line.empty() && !progress)
                lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    return lines;
}

// The frames done so far by the progress line of a capture's standard error, 0 before any.
uint64_t framesDone(const std::string& text) {
    const std::string tag = "lumenvale-capture: ";
    const size_t at = text.rfind(tag);
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + tag.size(), nullptr, 10);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// lumenvale-capture started in the build folder with its standard error in a file.
class CaptureRun {
public:
    CaptureRun(const std::vector<std::string>& args, const fs::path& errFile,
               const std::map<std::string, std::string>& env = {}) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(kBinaryDir.c_str()) != 0)
                _exit(127);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv = {const_cast<char*>("./lumenvale-capture")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~CaptureRun() {
        if (!code_ && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void signal(int sig) { kill(pid_, sig); }
    // The exit code, or 128 + the signal that ended it; -1 after `limit`.
    int wait(Clock::duration limit = std::chrono::minutes(5)) {
        const auto end = Clock::now() + limit;
        while (!code_ && Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code_ ? *code_ : -1;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
};

int runCapture(const std::vector<std::string>& args, const fs::path& errFile,
               const std::map<std::string, std::string>& env = {}) {
    CaptureRun run(args, errFile, env);
    return run.wait();
}

// A file of /proc, read with plain system calls: a process that ends meanwhile makes the read
// fail (ESRCH), which a stream would throw for.
std::string readProc(const fs::path& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Processes still running whose command line names `text` (an encoder or a job left behind).
int processesNaming(const std::string& text) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(name) == getpid())
            continue;
        const std::string status = readProc(entry.path() / "stat");
        const size_t close = status.rfind(')');
        if (close == std::string::npos || close + 2 >= status.size() || status[close + 2] == 'Z')
            continue;
        if (readProc(entry.path() / "cmdline").find(text) != std::string::npos)
            ++count;
    }
    return count;
}

// Every file under `dir` (recursively), but the test's own standard-error files.
std::vector<fs::path> filesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() != ".txt")
            files.push_back(e.path());
    return files;
}

struct Streams {
    bool ok = false;
    int videoFrames = 0;
    double videoSeconds = 0.0, soundSeconds = 0.0;
};

// What ffprobe reads in a video: its frames and how long its picture and sound last.
Streams probe(const fs::path& file, const fs::path& scratch) {
    Streams s;
    const std::string out = (scratch / "probe.txt").string();
    const std::string command =
        "ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,duration "
        "-of csv=p=0 '" +
        file.string() + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return s;
    std::istringstream lines(readText(out));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t a = line.find(','), b = line.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        const std::string type = line.substr(0, a);
        const double seconds = std::atof(line.substr(a + 1, b - a - 1).c_str());
        if (type == "video") {
            s.videoSeconds = seconds;
            s.videoFrames = std::atoi(line.substr(b + 1).c_str());
        } else if (type == "audio") {
            s.soundSeconds = seconds;
        }
    }
    s.ok = s.videoFrames > 0;
    return s;
}

// A video decoded to RGB frames of width x height.
std::vector<std::vector<uint8_t>> decodeFrames(const fs::path& file, int width, int height,
                                               const fs::path& scratch) {
    const fs::path raw = scratch / "decoded.rgb";
    const std::string command = "ffmpeg -v error -y -i '" + file.string() +
                                "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'";
    std::vector<std::vector<uint8_t>> frames;
    if (std::system(command.c_str()) != 0)
        return frames;
    const std::string bytes = readText(raw);
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + frameBytes);
    fs::remove(raw);
    return frames;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

bool haveFfmpeg() {
    return commandOnPath("ffmpeg") && commandOnPath("ffprobe");
}

class CaptureRuns : public BuildPackTest {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumenvale-capture-runs-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override {
        if (!mounted.empty())
            std::system(("umount -l '" + mounted + "'").c_str());
        fs::remove_all(dir);
    }
    // A tmpfs of `kib` KiB at dir/name, or an empty path where this process may not mount one.
    fs::path smallFileSystem(const std::string& name, int kib) {
        const fs::path at = dir / name;
        fs::create_directories(at);
        if (geteuid() != 0)
            return {};
        const std::string command = "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs '" +
                                    at.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
        mounted = at.string();
        return at;
    }
    // The video options of a span; `extra` follows them.
    static std::vector<std::string> video(int width, int height, uint32_t fromMs, uint32_t toMs,
                                          std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "--size", std::to_string(width) + "x" + std::to_string(height),
            "--fps",  "30",
            "--from", std::to_string(fromMs),
            "--to",   std::to_string(toMs)};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    fs::path dir;
    std::string mounted;
};

TEST_F(CaptureRuns, ASignalMidSpanEndsTheCaptureCleanly) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    struct Case {
        int signal;
        int jobs;
        int code;
    };
    // One process keeps what it rendered, picture and sound cut together; a run over jobs has
    // only unfinished parts and keeps nothing.
    const Case cases[] = {{SIGINT, 1, 130}, {SIGTERM, 1, 143}, {SIGINT, 2, 130}, {SIGTERM, 2, 143}};
    const uint32_t from = sync->songPositionToMs(31, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + ", " + std::to_string(c.jobs) +
                     " jobs");
        const fs::path outDir =
            dir / ("out-" + std::to_string(c.signal) + "-" + std::to_string(c.jobs));
        const fs::path out = outDir / "clip.mp4";
        const fs::path err = dir / "err.txt";
        {
            CaptureRun run(video(96, 54, from, from + 30000,
                                 {"--jobs", std::to_string(c.jobs), "--out", out.string()}),
                           err, {{"TMPDIR", (dir / "tmp").string()}});
            // Stopped once some frames are out, far from the span's end.
            const auto end = Clock::now() + std::chrono::seconds(120);
            while (Clock::now() < end && framesDone(readText(err)) < 30)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            run.signal(c.signal);
            EXPECT_EQ(run.wait(), c.code);
        }
        const std::vector<std::string> lines = messageLines(readText(err));
        ASSERT_EQ(lines.size(), 1u) << joinLines(lines);
        EXPECT_NE(lines[0].find(c.signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
                  std::string::npos)
            << lines[0];
        EXPECT_EQ(processesNaming(outDir.string()), 0) << "an encoder or a job outlived the tool";
        EXPECT_TRUE(filesUnder(dir / "tmp").empty()) << "a temporary file is left";
        const std::vector<fs::path> left = filesUnder(outDir);
        if (c.jobs == 1) {
            ASSERT_EQ(left, std::vector<fs::path>{out}) << "partial files beside the video";
            const Streams s = probe(out, dir);
            ASSERT_TRUE(s.ok) << "the stopped capture's video does not play";
            EXPECT_GT(s.videoFrames, 5);
            EXPECT_LT(s.videoFrames, 900) << "the signal came after the last frame";
            EXPECT_NEAR(s.videoSeconds, s.videoFrames / 30.0, 0.001);
            // AAC comes in packets of 1024 samples: within one of them of the picture.
            EXPECT_NEAR(s.soundSeconds, s.videoSeconds, 1024.0 / 44100.0 + 0.001)
                << "the sound does not end with the picture";
        } else {
            EXPECT_TRUE(left.empty()) << "a stopped run over jobs leaves " << left.front();
        }
    }
}

TEST_F(CaptureRuns, AFullDiskStopsTheCaptureAndLeavesNoBrokenFile) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    const fs::path full = smallFileSystem("full", 256);
    if (full.empty())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool tmpdirOnFullDisk;  // else the output is on it
    };
    const uint32_t from = sync->songPositionToMs(31, 0);
    const Case cases[] = {
        {"video", {"--jobs", "1"}, false},
        {"video over jobs", {"--jobs", "2"}, false},
        {"PNG sequence", {"--jobs", "1", "--png-frames", "--no-sound"}, false},
        {"PNG sequence and WAV", {"--jobs", "1", "--png-frames"}, false},
        {"sound in TMPDIR", {"--jobs", "1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path outDir = c.tmpdirOnFullDisk ? dir / "out" : full / "out";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--out", (outDir / "clip.mp4").string()});
        const fs::path err = dir / "err.txt";
        const int code =
            runCapture(video(320, 180, from, from + 20000, args), err,
                       {{"TMPDIR", (c.tmpdirOnFullDisk ? full : dir / "tmp").string()}});
        EXPECT_EQ(code, 1);
        const std::vector<std::string> lines = messageLines(readText(err));
        ASSERT_EQ(lines.size(), 1u) << joinLines(lines);
        EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(full.string()), std::string::npos)
            << "the line names no file on the full disk: " << lines[0];
        for (const fs::path& file : filesUnder(full)) {
            EXPECT_GT(fs::file_size(file), 0u) << file;
            EXPECT_EQ(file.extension(), ".png") << "a partial file is left: " << file;
            const std::string png = readText(file);
            lv::image::RgbaImage image;
            EXPECT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &image)) << file;
        }
        EXPECT_TRUE(filesUnder(dir / "out").empty());
        EXPECT_TRUE(filesUnder(dir / "tmp").empty());
        EXPECT_EQ(processesNaming(outDir.string()), 0);
        std::error_code ec;
        fs::remove_all(outDir, ec);
    }
}

TEST_F(CaptureRuns, AnUnusableTmpdirFallsBackToTmp) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    std::ofstream(dir / "a-file") << "not a folder";
    const std::string cases[] = {(dir / "missing").string(), (dir / "a-file").string()};
    for (const std::string& tmpdir : cases) {
        SCOPED_TRACE(tmpdir);
        const fs::path out = dir / "clip.mp4";
        const fs::path err = dir / "err.txt";
        ASSERT_EQ(runCapture(video(64, 36, 120000, 120500, {"--out", out.string()}), err,
                             {{"TMPDIR", tmpdir}}),
                  0);
        const std::vector<std::string> lines = messageLines(readText(err));
        ASSERT_EQ(lines.size(), 2u) << joinLines(lines);
        EXPECT_NE(lines[0].find("TMPDIR " + tmpdir), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("using /tmp"), std::string::npos) << lines[0];
        const Streams s = probe(out, dir);
        EXPECT_EQ(s.videoFrames, 15);
        EXPECT_GT(s.soundSeconds, 0.45);
        fs::remove(out);
    }
}

// A span that crosses the tunnel's first frame in its first half and whose second half starts
// on a clap: where the pre-roll of a later part would go wrong if it could.
struct BoundarySpan {
    uint32_t fromMs = 0, toMs = 0;
    uint64_t frames = 0;
};
BoundarySpan boundarySpan(PatternSync& sync) {
    constexpr int kFps = 30;
    const SceneRow& tunnel = sceneTable()[4];
    const uint64_t start =
        framesBetween(0, static_cast<uint32_t>(sync.songPositionToMs(tunnel.windows[0].from)), kFps)
            .count;
    uint64_t clap = start + 3;
    for (;; ++clap) {
        sync.update(frameTime(clap, kFps));
        if (sync.triggers(kClapCode))
            break;
    }
    const uint64_t first = start - 3;
    const uint64_t count = 2 * (clap - first);  // the second half of two starts on the clap
    return {frameTime(first, kFps), frameTime(first + count - 1, kFps) + 1, count};
}

TEST_F(CaptureRuns, JobsAndSegmentsGiveTheFramesOfASingleRun) {
    const BoundarySpan span = boundarySpan(*sync);
    ASSERT_EQ(std::string(sceneTable()[4].label), "BarfTunnel");
    ASSERT_LT(span.frames, 400u) << "no clap soon after the tunnel starts";
    const fs::path err = dir / "err.txt";
    auto sequence = [&](const std::string& name, std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--png-frames", "--out", (dir / name / "clip.mp4").string()});
        EXPECT_EQ(runCapture(video(96, 54, span.fromMs, span.toMs, extra), err), 0)
            << readText(err);
        return dir / name;
    };
    const fs::path single = sequence("single", {"--jobs", "1"});
    int frames = 0;
    for (const auto& e : fs::directory_iterator(single / "clip_frames"))
        frames += e.is_regular_file();
    ASSERT_EQ(frames, static_cast<int>(span.frames));
    const std::string singleWav = readText(single / "clip.wav");
    ASSERT_GT(singleWav.size(), 44u);

    // Both halves of a --segment pair written into one sequence, as a join of PNGs is.
    sequence("segments", {"--segment", "1/2"});
    sequence("segments", {"--segment", "2/2", "--no-sound"});
    fs::remove(dir / "segments" / "clip.wav");
    for (const auto& [name, jobs] : {std::pair{"jobs2", "2"}, std::pair{"jobs3", "3"}}) {
        SCOPED_TRACE(name);
        sequence(name, {"--jobs", jobs});
        EXPECT_TRUE(readText(dir / name / "clip.wav") == singleWav)
            << "the sound differs from a single run's";
    }
    for (const char* name : {"segments", "jobs2", "jobs3"}) {
        int same = 0, different = 0;
        for (uint64_t n = 0; n < span.frames; ++n) {
            char file[32];
            std::snprintf(file, sizeof file, "frame_%06llu.png",
                          static_cast<unsigned long long>(n));
            const std::string a = readText(single / "clip_frames" / file);
            const std::string b = readText(dir / name / "clip_frames" / file);
            ASSERT_FALSE(b.empty()) << name << " has no " << file;
            (a == b ? same : different) += 1;
            EXPECT_TRUE(a == b) << name << ": " << file << " differs from a single run's";
        }
        EXPECT_EQ(same, static_cast<int>(span.frames)) << name;
    }
}

TEST_F(CaptureRuns, SegmentsFromGnuParallelJoinIntoTheSingleRunsVideo) {
    if (!haveFfmpeg() || !commandOnPath("parallel"))
        GTEST_SKIP() << "ffmpeg, ffprobe or GNU parallel is not installed";
    const BoundarySpan span = boundarySpan(*sync);
    const fs::path err = dir / "err.txt";
    const std::vector<std::string> common = video(96, 54, span.fromMs, span.toMs, {});
    std::string options;
    for (const std::string& a : common) options += " " + a;

    // The recipe of docs/capture.md, with this machine as the only host and two job slots.
    const std::string recipe = "cd '" + kBinaryDir +
                               "' && parallel --sshlogin 2/: " + "./lumenvale-capture" + options +
                               " --segment {}/2 --out '" + (dir / "part-{}.mp4").string() +
                               "' ::: 1 2 2> '" + err.string() + "'";
    ASSERT_EQ(std::system(recipe.c_str()), 0) << readText(err);
    ASSERT_EQ(runCapture({"--join", (dir / "joined.mp4").string(), (dir / "part-1.mp4").string(),
                          (dir / "part-2.mp4").string()},
                         err),
              0)
        << readText(err);
    // The frames a single run renders, before any encoder.
    std::vector<std::string> args = common;
    args.insert(args.end(),
                {"--jobs", "1", "--png-frames", "--out", (dir / "single.mp4").string()});
    ASSERT_EQ(runCapture(args, err), 0) << readText(err);

    const Streams joined = probe(dir / "joined.mp4", dir);
    EXPECT_EQ(joined.videoFrames, static_cast<int>(span.frames));
    EXPECT_NEAR(joined.videoSeconds, span.frames / 30.0, 0.001);
    EXPECT_NEAR(joined.soundSeconds, joined.videoSeconds, 2 * 1024.0 / 44100.0);
    // Encoded, a frame is not bit for bit the rendered one; but each joined frame must be far
    // nearer its own rendered frame than the frames beside it, which in the turning tunnel
    // differ by more than the encoder's error: a frame lost, doubled or moved at the join shows.
    const auto encoded = decodeFrames(dir / "joined.mp4", 96, 54, dir);
    const auto rendered = decodeFrames(dir / "single_frames" / "frame_%06d.png", 96, 54, dir);
    ASSERT_EQ(encoded.size(), span.frames);
    ASSERT_EQ(rendered.size(), span.frames);
    int moving = 0;
    for (size_t n = 0; n < encoded.size(); ++n) {
        const double own = meanDifference(encoded[n], rendered[n]);
        EXPECT_LT(own, 10.0) << "frame " << n;
        // Only beside a frame that differs: still frames are alike whatever their order.
        for (const size_t m : {n - 1, n + 1}) {
            if (m < encoded.size() && meanDifference(rendered[m], rendered[n]) > 2.0) {
                ++moving;
                EXPECT_LT(own, meanDifference(encoded[n], rendered[m])) << "frame " << n;
            }
        }
    }
    EXPECT_GT(moving, static_cast<int>(span.frames)) << "too few frames move to show an order";
}

}  // namespace
