// Renders and encodes the whole song on the calling thread and prints the time of each step.
// Run pinned to one core: taskset -c 2 ./bench_song
#include <chrono>
#include <cstdio>
#include <string>

#include "song/ogg_encode.h"
#include "song/pattern_data.h"
#include "song/song.h"
#include "song/synth.h"

int main(int argc, char** argv) {
    std::string assets = std::string(LV_SOURCE_DIR) + "/assets";
    // The override needs exactly two arguments, --assets and a folder. Any other count or first
    // word leaves the source tree's assets in use.
    if (argc == 3 && std::string(argv[1]) == "--assets")
        assets = argv[2];
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    auto t0 = Clock::now();
    song::Song s = song::loadShowSong(assets);
    auto t1 = Clock::now();
    std::vector<float> mix = song::renderSong(s);
    auto t2 = Clock::now();
    std::vector<uint8_t> ogg = song::encodeOggVorbis(mix, song::kSampleRate, 0.5f, s.title);
    auto t3 = Clock::now();
    std::vector<uint8_t> patterns = song::writePatternData(s);
    auto t4 = Clock::now();
    // The mix interleaves two channels, so half its length is the number of frames: at a rate of
    // 44100, 88200 floats are one second.
    double audio = static_cast<double>(mix.size() / 2) / song::kSampleRate;
    std::printf("song: %d rows, %.1f s of audio, %zu Ogg bytes, %zu pattern bytes\n", s.totalRows(),
                audio, ogg.size(), patterns.size());
    std::printf("parse   %8.3f s\n", seconds(t0, t1));
    // The factor is song length over time spent, so 120 s rendered in 4 s prints 30.0x.
    std::printf("render  %8.3f s  (%.1fx real time)\n", seconds(t1, t2), audio / seconds(t1, t2));
    std::printf("encode  %8.3f s  (%.1fx real time)\n", seconds(t2, t3), audio / seconds(t2, t3));
    // The total runs to t4 and so includes writePatternData, which has no line of its own.
    std::printf("total   %8.3f s\n", seconds(t0, t4));
    return 0;
}
