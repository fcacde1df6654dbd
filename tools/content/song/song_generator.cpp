// Registers the song with lumenvale-content: the generator that puts the track and its
// pattern data into the pack, and "song-wav", which writes the mix as a WAV for listening and
// prints its levels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "content.h"
#include "song/loudness.h"
#include "song/song_content.h"

namespace {

void generateSong(const ContentContext& context, std::vector<ContentFile>& out) {
    song::Song s = song::loadShowSong(context.assetsDir);
    song::SongContent c = song::buildSongContent(s);
    out.push_back({song::kOggEntryName, std::move(c.ogg), true});
    out.push_back({song::kPatternEntryName, std::move(c.patterns), false});
}

int songWav(int argc, char** argv) {
    std::string assets = "assets";
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc)
            assets = argv[++i];
        else if (path.empty())
            path = a;
        else
            throw std::invalid_argument("song-wav: unexpected " + a);
    }
    if (path.empty())
        throw std::invalid_argument("song-wav needs an output file");
    auto t0 = std::chrono::steady_clock::now();
    song::Song s = song::loadShowSong(assets);
    song::RenderStats stats;
    std::vector<float> mix = song::renderSong(s, &stats);
    auto t1 = std::chrono::steady_clock::now();
    std::vector<uint8_t> wav = song::wavBytes(mix, song::kSampleRate);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::printf("%s: %d rows, %.2f s, render %.2f s\n", path.c_str(), s.totalRows(),
                static_cast<double>(mix.size() / 2) / song::kSampleRate,
                std::chrono::duration<double>(t1 - t0).count());
    std::printf("peak before limiter %.2f dBFS, max gain reduction %.2f dB\n",
                20.0 * std::log10(std::max(stats.peakBeforeLimiter, 1e-9f)),
                stats.maxGainReductionDb);
    std::printf("integrated loudness %.2f LUFS, sample peak %.2f dBFS\n",
                song::integratedLoudness(mix, song::kSampleRate),
                song::samplePeakDb(mix.data(), mix.size() / 2));
    for (int k = 0; k < song::kSongOrders; ++k) {
        size_t a = static_cast<size_t>(song::rowStartFrame(s, s.orderStartRow(k)));
        size_t b = static_cast<size_t>(song::rowStartFrame(s, s.orderStartRow(k + 1)));
        std::printf("order %2d rows %3d %-28s %7.2f LUFS peak %6.2f dBFS\n", k,
                    s.patternRows[s.orders[k]], s.patternLabels[s.orders[k]].c_str(),
                    song::integratedLoudness(mix.data() + 2 * a, b - a, song::kSampleRate),
                    song::samplePeakDb(mix.data() + 2 * a, b - a));
    }
    return 0;
}

ContentGenerator gen("song", 10, generateSong);
ContentCommand wavCommand(
    "song-wav", "song-wav [--assets DIR] OUT.wav   render the song to a WAV, print its levels",
    songWav);

}  // namespace
