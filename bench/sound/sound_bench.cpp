// Sound layer benchmark, run by hand:
//   sound_bench [clip.ogg] [seconds]
// Plays an Ogg Vorbis clip (by default a 10 s clip made with oggenc) on the output this
// machine has (the silent steady-clock output where no device opens; set SDL_AUDIODRIVER=disk
// to go through SDL), polls the position at 60 Hz like the show's frames, and reports:
//  - playback CPU cost: process CPU time over wall time while playing, as a share of one core;
//  - position jitter: the standard deviation of (position - steady clock) over the run, and of
//    the position's frame-to-frame steps around their mean.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../../tests/unit/sound/ogg_fixture.h"
#include "platform/sound/sound.h"

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Standard deviation of the residuals of a least-squares line through (x, y): what is left
// once a device clock that runs slightly fast or slow is taken out. Slope in y units per x unit.
double residualDeviation(const std::vector<double>& x, const std::vector<double>& y,
                         double* slope) {
    const double n = static_cast<double>(x.size());
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    *slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - *slope * sx) / n;
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - (intercept + *slope * x[i]);
        sum += r * r;
    }
    return std::sqrt(sum / n);
}

double standardDeviation(const std::vector<double>& values) {
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double sum = 0.0;
    for (double v : values) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(values.size()));
}

int fail(const char* what, lv::sound::Result result) {
    std::fprintf(stderr, "%s: %s\n", what, lv::sound::errorString(result));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using lv::sound::Result;
    using Clock = std::chrono::steady_clock;

    std::vector<uint8_t> ogg;
    if (argc > 1) {
        ogg = lv::test::readWholeFile(argv[1]);
        if (ogg.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
    } else {
        lv::test::OggClip clip = lv::test::makeOggClip(10.0);
        if (!clip.error.empty()) {
            std::fprintf(stderr, "%s\n", clip.error.c_str());
            return 1;
        }
        ogg = std::move(clip.ogg);
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 8.0;

    lv::sound::SystemHandle system = 0;
    lv::sound::SoundHandle sound = 0;
    lv::sound::ChannelHandle channel = 0;
    Result r = lv::sound::systemCreate(&system);
    if (r != Result::Ok)
        return fail("create", r);
    if ((r = lv::sound::systemInit(system, 1)) != Result::Ok)
        return fail("init", r);
    lv::sound::StreamInfo info;
    info.length = static_cast<uint32_t>(ogg.size());
    if ((r = lv::sound::systemCreateStream(system, ogg.data(), info, &sound)) != Result::Ok) {
        return fail("stream", r);
    }

    const auto start = Clock::now();
    double cpuBefore = 0.0;
    Clock::time_point measureStart;
    if ((r = lv::sound::systemPlaySound(system, sound, false, &channel)) != Result::Ok) {
        return fail("play", r);
    }
    std::vector<double> offsets;  // position - steady clock, ms
    std::vector<double> times;    // steady clock at each poll, ms
    std::vector<double> steps;    // position change between polls, ms
    uint32_t previous = 0;
    bool havePrevious = false;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
    for (int frame = 0;; ++frame) {
        std::this_thread::sleep_until(start + frame * period);
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (elapsedMs > seconds * 1000.0)
            break;
        lv::sound::systemUpdate(system);
        bool playing = false;
        lv::sound::channelIsPlaying(channel, &playing);
        if (!playing)
            break;
        uint32_t position = 0;
        if (lv::sound::channelGetPosition(channel, &position) != Result::Ok)
            break;
        // The first half second (opening the output, the first decode) is left out of the
        // figures: they are about steady playback.
        if (offsets.empty() && elapsedMs >= 500.0) {
            cpuBefore = processCpuSeconds();
            measureStart = Clock::now();
        }
        if (elapsedMs >= 500.0) {
            offsets.push_back(static_cast<double>(position) - elapsedMs);
            times.push_back(elapsedMs);
            if (havePrevious)
                steps.push_back(static_cast<double>(position - previous));
        }
        previous = position;
        havePrevious = true;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const double cpu = processCpuSeconds() - cpuBefore;

    lv::sound::soundRelease(sound);
    lv::sound::systemClose(system);
    lv::sound::systemRelease(system);
    if (offsets.size() < 10) {
        std::fprintf(stderr, "too few samples (did the clip end early?)\n");
        return 1;
    }
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    std::printf("output: %s, %zu bytes of Ogg, %.1f s played, %zu polls at 60 Hz\n",
                driver ? driver : "(default)", ogg.size(), wall, offsets.size());
    std::printf("playback CPU: %.3f %% of one core (target < 2 %%)\n", 100.0 * cpu / wall);
    double slope = 0.0;
    const double jitter = residualDeviation(times, offsets, &slope);
    std::printf(
        "position - steady clock: std dev %.3f ms raw, %.3f ms about its trend "
        "(target < 2 ms); the output's clock runs %+.3f %% against the steady clock\n",
        standardDeviation(offsets), jitter, 100.0 * slope);
    std::printf("position step per 60 Hz poll: std dev %.3f ms\n", standardDeviation(steps));
    return 0;
}
