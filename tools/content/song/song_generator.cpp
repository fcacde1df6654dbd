// Registers the song with lumenvale-content: the generator that puts the track and its
// pattern data into the pack, and "song-wav", which writes the mix as a WAV for listening and
// prints its levels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "content.h"
#include "song/loudness.h"
#include "song/mix_measure.h"
#include "song/song_content.h"

namespace {

// Renders the show song into pack entries, or as a command into a WAV file with a report of its
// levels. The generator loads the song from the asset directory, builds both entries in one call
// and moves them into the output list, so the track and its pattern data come from the same
// description. The command parses its arguments, renders, writes the file, and then measures that
// same sample buffer as a whole, order by order and section by section. The two objects at the end
// tie these functions to the content tool by name.
void generateSong(const ContentContext& context, std::vector<ContentFile>& out) {
    song::Song s = song::loadShowSong(context.assetsDir);
    song::SongContent c = song::buildSongContent(s);
    out.push_back({song::kOggEntryName, std::move(c.ogg), true});
    out.push_back({song::kPatternEntryName, std::move(c.patterns), false});
}

// The figures the mixing rules are written in (the song's content test holds them).
void printMixReport(const song::Song& s, const std::vector<float>& mix) {
    const int rate = song::kSampleRate;
    const song::Section& drop = song::dropSection();
    // The drop is measured first because each row's "below drop" figure is taken against it: a
    // section at -12 LUFS under a drop at -9 prints 3.00, and a negative figure means louder than
    // the drop.
    const double dropLufs =
        song::spanLoudness(mix, song::orderSpan(s, drop.firstOrder, drop.lastOrder, rate), rate);
    std::printf(
        "section            orders  LUFS  below drop  side-mid  55-200 Hz  <55 Hz  "
        "bass off-on beat  110-300 vs 2-6k\n");
    std::vector<song::Section> all = song::grooveSections();
    // The drop is appended last and compared with itself, so its own row reads 0.00 LU.
    all.push_back(drop);
    for (const song::Section& g : all) {
        song::Span sp = song::orderSpan(s, g.firstOrder, g.lastOrder, rate);
        double lufs = song::spanLoudness(mix, sp, rate);
        std::printf("%-16s %3d-%-3d %6.2f %8.2f LU %6.2f LU %7.2f dB %6.2f dB %8.2f dB %9.2f dB\n",
                    g.name, g.firstOrder, g.lastOrder, lufs, dropLufs - lufs,
                    song::sideMinusMidLu(mix, sp, rate), song::bandLevelDb(mix, sp, rate, 55, 200),
                    song::bandLevelDb(mix, sp, rate, 30, 55),
                    song::offBeatMinusOnBeatDb(mix, s, g.firstOrder, g.lastOrder, rate, 55, 200),
                    song::lowMidOverPresenceDb(mix, sp, rate));
    }
    for (const song::Fill& f : song::fills()) {
        double fill = song::spanLoudness(mix, song::orderSpan(s, f.order, f.order, rate), rate);
        // A fill is one order long and is set against the whole section it leads into; a positive
        // difference means the fill is the louder of the two.
        const song::Section& into = song::sectionStartingAt(f.intoOrder);
        double intoLufs = song::spanLoudness(
            mix, song::orderSpan(s, into.firstOrder, into.lastOrder, rate), rate);
        std::printf("fill %2d %6.2f LUFS, into %-14s %6.2f LUFS (%+.2f LU)\n", f.order, fill,
                    into.name, intoLufs, fill - intoLufs);
    }
    std::printf("last 3 s, RMS dBFS per 250 ms:");
    for (double v : song::endingEnvelopeDb(mix, rate, 3.0, 0.25)) std::printf(" %.1f", v);
    std::printf("\n");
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
    // The clock starts before loading, so the printed render time includes reading the song.
    auto t0 = std::chrono::steady_clock::now();
    song::Song s = song::loadShowSong(assets);
    song::RenderStats stats;
    std::vector<float> mix = song::renderSong(s, &stats);
    auto t1 = std::chrono::steady_clock::now();
    std::vector<uint8_t> wav = song::wavBytes(mix, song::kSampleRate);
    if (!writeFile(path, wav))
        throw std::runtime_error("cannot write " + path);
    std::printf("%s: %d rows, %.2f s, render %.2f s\n", path.c_str(), s.totalRows(),
                static_cast<double>(mix.size() / 2) / song::kSampleRate,
                std::chrono::duration<double>(t1 - t0).count());
    // The floor of 1e-9 keeps the logarithm finite for a silent render, which then reads -180
    // dBFS.
    std::printf("peak before limiter %.2f dBFS, max gain reduction %.2f dB\n",
                20.0 * std::log10(std::max(stats.peakBeforeLimiter, 1e-9f)),
                stats.maxGainReductionDb);
    std::printf("integrated loudness %.2f LUFS, sample peak %.2f dBFS, true peak %.2f dBTP\n",
                song::integratedLoudness(mix, song::kSampleRate),
                song::samplePeakDb(mix.data(), mix.size() / 2), song::truePeakDb(mix));
    // An order ends where the next one starts, so orderStartRow must also accept kSongOrders on
    // the last pass.
    for (int k = 0; k < song::kSongOrders; ++k) {
        size_t a = static_cast<size_t>(song::rowStartFrame(s, s.orderStartRow(k)));
        size_t b = static_cast<size_t>(song::rowStartFrame(s, s.orderStartRow(k + 1)));
        // The mix is interleaved, so frame a begins at float 2 * a, while the lengths passed on
        // are counted in frames.
        std::printf("order %2d rows %3d %-28s %7.2f LUFS peak %6.2f dBFS\n", k,
                    s.patternRows[s.orders[k]], s.patternLabels[s.orders[k]].c_str(),
                    song::integratedLoudness(mix.data() + 2 * a, b - a, song::kSampleRate),
                    song::samplePeakDb(mix.data() + 2 * a, b - a));
    }
    printMixReport(s, mix);
    return 0;
}

ContentGenerator gen("song", 10, generateSong);
ContentCommand wavCommand(
    "song-wav", "song-wav [--assets DIR] OUT.wav   render the song to a WAV, print its levels",
    songWav);

}  // namespace
