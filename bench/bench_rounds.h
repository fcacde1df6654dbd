// Interleaved rounds for the benchmarks: every round takes one sample of each variant, in an
// order that alternates from round to round, so that a change in the machine's load (it is
// shared) reaches every variant alike; the figures are the minimum and the median.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

struct Figures {
    double min = 0.0;
    double median = 0.0;
};

inline Figures figuresOf(std::vector<double> samples) {
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
    return {samples.front(), median};
}

// Calls each variant once per round (forwards in even rounds, backwards in odd ones) and
// returns each variant's samples, in variant order. A variant returns its own sample.
inline std::vector<std::vector<double>> interleave(
    int rounds, const std::vector<std::function<double()>>& variants) {
    std::vector<std::vector<double>> samples(variants.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < variants.size(); ++k) {
            const size_t i = r % 2 == 0 ? k : variants.size() - 1 - k;
            samples[i].push_back(variants[i]());
        }
    }
    return samples;
}

// Milliseconds `work` takes.
inline double timeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Milliseconds of CPU time (every thread of the process) `work` takes: on a loaded machine the
// wall time counts the waits for the other processes' turns, this counts only the work.
inline double cpuMs(const std::function<void()>& work) {
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    const double start = now();
    work();
    return now() - start;
}

// Milliseconds this process has existed, from its start time in /proc (10 ms resolution): the
// clock of the start-up benchmarks (show_bench, egl_floor).
inline double processAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t pos = text.rfind(')') + 2;
    std::vector<std::string> fields;
    while (pos < text.size()) {
        size_t space = text.find(' ', pos);
        if (space == std::string::npos)
            space = text.size();
        fields.push_back(text.substr(pos, space - pos));
        pos = space + 1;
    }
    const double startTicks = std::stod(fields.at(19));  // field 22: start time in clock ticks
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

}  // namespace bench
