// The generated soundtrack against what the show relies on: the pattern data's layout and the
// song positions the scenes use, the decoded track's level, loudness and kick timing, and
// identical bytes from the content tool and from this test's own build of the same sources,
// and the mix's shape: section levels under the drop, fills under what they lead into, stereo
// width in the grooves, the bass off the beat, and a fading ending.
// The song is rendered, encoded and decoded once and shared by every case.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "audio/pattern_sync.h"
#include "song/loudness.h"
#include "song/mix_measure.h"
#include "song/ogg_encode.h"
#include "song/song_content.h"

namespace {

struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

size_t readMem(void* dst, size_t size, size_t count, void* src) {
    auto* f = static_cast<MemoryFile*>(src);
    size_t n = std::min(size * count, f->bytes->size() - f->pos);
    std::memcpy(dst, f->bytes->data() + f->pos, n);
    f->pos += n;
    return size ? n / size : 0;
}
int seekMem(void* src, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(src);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos)
                                            : static_cast<ogg_int64_t>(f->bytes->size());
    ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(f->bytes->size()))
        return -1;
    f->pos = static_cast<size_t>(to);
    return 0;
}
long tellMem(void* src) {
    return static_cast<long>(static_cast<MemoryFile*>(src)->pos);
}

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;  // interleaved stereo
};

Decoded decodeOgg(const std::vector<uint8_t>& ogg) {
    Decoded d;
    MemoryFile file{&ogg};
    OggVorbis_File vf;
    ov_callbacks cb{readMem, seekMem, nullptr, tellMem};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, cb) != 0)
        return d;
    vorbis_info* info = ov_info(&vf, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < 2 && c < d.channels; ++c) d.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return d;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::string toolOutputDir() {
    return std::string(LV_BINARY_DIR) + "/content/";
}

// The files under test. The default build has already made them with the content tool (ctest
// runs every case in a process of its own, so rendering here would cost a render per case);
// without them, this process renders the song itself.
struct Generated {
    song::Song song;
    std::vector<uint8_t> ogg;
    std::vector<uint8_t> patterns;
    bool fromTool = false;
    Decoded decoded;
};

const Generated& generated() {
    static const Generated g = [] {
        Generated r;
        r.song = song::loadShowSong(std::string(LV_SOURCE_DIR) + "/assets");
        r.ogg = readFile(toolOutputDir() + song::kOggEntryName);
        r.patterns = readFile(toolOutputDir() + song::kPatternEntryName);
        r.fromTool = !r.ogg.empty() && !r.patterns.empty();
        if (!r.fromTool) {
            song::SongContent c = song::buildSongContent(r.song);
            r.ogg = std::move(c.ogg);
            r.patterns = std::move(c.patterns);
        }
        r.decoded = decodeOgg(r.ogg);
        return r;
    }();
    return g;
}

// ---- kick onsets --------------------------------------------------------------------------

// Low band of the mono mix (second-order 100 Hz low-pass run forwards and backwards: zero
// phase, so the band's rise is not delayed) and its RMS over the 8 ms from each frame on.
// The kick owns this band; the bass is high-passed and ducked under it.
constexpr int64_t kWindow = 353;  // 8 ms
std::vector<float> lowBandEnvelope(const std::vector<float>& x, double rate) {
    const double w = std::tan(M_PI * 100.0 / rate);
    const double q = 1.0 / std::sqrt(2.0);
    const double a0 = 1.0 + w / q + w * w;
    const double b0 = w * w / a0, b1 = 2.0 * b0, b2 = b0;
    const double a1 = 2.0 * (w * w - 1.0) / a0, a2 = (1.0 - w / q + w * w) / a0;
    const size_t frames = x.size() / 2;
    std::vector<double> band(frames);
    for (size_t i = 0; i < frames; ++i) band[i] = 0.5 * (x[2 * i] + x[2 * i + 1]);
    auto pass = [&](auto begin, auto end) {
        double s0 = 0.0, s1 = 0.0;
        for (auto it = begin; it != end; ++it) {
            double v = *it;
            double y = b0 * v + s0;
            s0 = b1 * v - a1 * y + s1;
            s1 = b2 * v - a2 * y;
            *it = y;
        }
    };
    pass(band.begin(), band.end());
    pass(band.rbegin(), band.rend());
    std::vector<double> prefix(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + band[i] * band[i];
    std::vector<float> env(frames);
    for (size_t i = 0; i < frames; ++i) {
        size_t end = std::min(frames, i + static_cast<size_t>(kWindow));
        env[i] =
            static_cast<float>(std::sqrt((prefix[end] - prefix[i]) / static_cast<double>(kWindow)));
    }
    return env;
}

TEST(SongContent, PatternDataHoldsTheShowsTimings) {
    const Generated& g = generated();
    const std::vector<uint8_t>& bytes = g.patterns;
    ASSERT_EQ(bytes.size(), kPatternDataSize);
    PatternSync sync(bytes.data(), bytes.size());  // refuses bad row counts or pattern numbers

    int64_t totalRows = 0;
    for (int k = 0; k < kOrderCount; ++k) {
        int32_t rows = sync.rowCount(sync.patternAtOrder(k));
        EXPECT_GE(rows, 1) << "order " << k;
        EXPECT_LE(rows, 512) << "order " << k;
        totalRows += rows;
    }
    EXPECT_EQ(totalRows, g.song.totalRows());
    EXPECT_LE(totalRows, 9113);
    EXPECT_GE(totalRows, 9000);
    EXPECT_GE(sync.songPositionToMs(2, 0), 14000);  // the City camera's opening glide
    int32_t textFlow = sync.songPositionToMs(28, 0);
    EXPECT_GE(textFlow, 108500);
    EXPECT_LE(textFlow, 109000);
    EXPECT_GE(sync.songPositionToMs(30, 0) - textFlow, 6000);
    EXPECT_GE(sync.songPositionToMs(52, 0) - sync.songPositionToMs(51, 0), 8000);  // LightWall
    EXPECT_EQ(sync.songPositionToMs(52, 0), 205312);
    EXPECT_GE(sync.rowCount(sync.patternAtOrder(52)), 449);
    EXPECT_GE(sync.rowCount(sync.patternAtOrder(60)), 66);
    EXPECT_LE(totalRows * kRowMs, 267000.0);
}

TEST(SongContent, EveryStruckRowTriggersItsCodeAndNothingElseDoes) {
    const Generated& g = generated();
    PatternSync sync(g.patterns.data(), g.patterns.size());
    std::set<std::pair<int32_t, int>> struck;  // (absolute row, code)
    for (const song::NoteEvent& ev : g.song.events)
        struck.insert({ev.row, g.song.instruments[ev.instrument].number - 1});
    std::vector<int> codes;
    for (const song::Instrument& inst : g.song.instruments) codes.push_back(inst.number - 1);
    ASSERT_NE(std::find(codes.begin(), codes.end(), 0), codes.end()) << "no kick (code 0)";
    ASSERT_NE(std::find(codes.begin(), codes.end(), 6), codes.end()) << "no clap (code 6)";
    int kicks = 0, claps = 0;
    for (int32_t row = 0; row < g.song.totalRows(); ++row) {
        sync.update(static_cast<uint32_t>(row * kRowMs));
        for (int code : codes) {
            bool expected = struck.count({row, code}) > 0;
            ASSERT_EQ(sync.triggers(code), expected) << "row " << row << " code " << code;
            if (expected && code == 0)
                ++kicks;
            if (expected && code == 6)
                ++claps;
        }
    }
    EXPECT_GT(kicks, 400);
    EXPECT_GT(claps, 250);
    sync.update(static_cast<uint32_t>(g.song.totalRows() * kRowMs + 100.0));
    EXPECT_EQ(sync.currentOrder(), kOrderCount);
}

TEST(SongContent, DecodedTrackIsCleanAndLoudEnough) {
    const Generated& g = generated();
    const Decoded& d = g.decoded;
    ASSERT_EQ(d.channels, 2);
    ASSERT_EQ(d.rate, 44100);
    const size_t frames = d.samples.size() / 2;
    const double songSeconds = g.song.totalRows() * kRowMs / 1000.0;
    const double seconds = static_cast<double>(frames) / 44100.0;
    EXPECT_GE(seconds, songSeconds);
    EXPECT_LE(seconds, songSeconds + 2.0);

    double peak = song::samplePeakDb(d.samples.data(), frames);
    EXPECT_LE(peak, -0.5) << "clipping risk";
    double truePeak = song::truePeakDb(d.samples);
    EXPECT_GE(truePeak, peak);
    // A video's AAC encode of this sound adds a few tenths more, and up to a decibel at some
    // frame alignments: 1.7 dB of room keeps it under -1 dBTP wherever a capture starts.
    EXPECT_LE(truePeak, -1.7) << "inter-sample clipping risk";
    std::printf("true peak %.2f dBTP\n", truePeak);
    double lufs = song::integratedLoudness(d.samples, 44100);
    EXPECT_GE(lufs, -11.0);
    EXPECT_LE(lufs, -7.0);
    std::printf("decoded: %.2f s, sample peak %.2f dBFS, integrated %.2f LUFS (BS.1770-4)\n",
                seconds, peak, lufs);

    double mean[2] = {0.0, 0.0};
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) mean[c] += d.samples[2 * i + c];
    for (double& m : mean) {
        m /= static_cast<double>(frames);
        EXPECT_LT(std::fabs(m), 1e-3) << "DC offset";
    }
}

TEST(SongContent, KicksInTheDecodedAudioFallOnCodeZeroRows) {
    const Generated& g = generated();
    const Decoded& d = g.decoded;
    ASSERT_EQ(d.rate, 44100);
    std::vector<float> env = lowBandEnvelope(d.samples, 44100.0);
    std::vector<int64_t> kickFrames;
    for (const song::NoteEvent& ev : g.song.events)
        if (g.song.instruments[ev.instrument].number == 1)
            kickFrames.push_back(static_cast<int64_t>(std::llround(ev.row * kRowMs * 44.1)));
    ASSERT_GT(kickFrames.size(), 100u);

    // The kick's level in this band: the median of its peaks over its first 60 ms.
    std::vector<float> peaks;
    for (int64_t f : kickFrames) {
        float p = 0.0f;
        for (int64_t i = f; i < f + 2646 && i < static_cast<int64_t>(env.size()); ++i)
            p = std::max(p, env[i]);
        peaks.push_back(p);
    }
    std::vector<float> sorted = peaks;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float median = sorted[sorted.size() / 2];
    ASSERT_GT(median, 0.05f);

    // Onsets: upward crossings of 30 % of the kick level, re-armed once the band falls below
    // 15 % (kick tails fall to a few per cent before the next beat; everything else in the band
    // stays lower still).
    const float on = 0.3f * median, off = 0.15f * median;
    std::vector<int64_t> onsets;
    bool armed = true;
    for (size_t i = 0; i < env.size(); ++i) {
        if (armed && env[i] >= on) {
            onsets.push_back(static_cast<int64_t>(i) + kWindow / 2);  // the window's middle
            armed = false;
        } else if (!armed && env[i] < off) {
            armed = true;
        }
    }
    const int64_t tolerance = 220;  // 5 ms
    size_t matched = 0, k = 0;
    double worstMs = 0.0;
    std::vector<int64_t> stray;
    for (int64_t o : onsets) {
        while (k < kickFrames.size() && kickFrames[k] + tolerance < o) {
            ADD_FAILURE() << "no kick onset within 5 ms of frame " << kickFrames[k] << " ("
                          << kickFrames[k] / 44.1 << " ms)";
            ++k;
        }
        if (k < kickFrames.size() && std::llabs(o - kickFrames[k]) <= tolerance) {
            worstMs = std::max(worstMs, std::fabs(static_cast<double>(o - kickFrames[k])) / 44.1);
            ++matched;
            ++k;
        } else {
            stray.push_back(o);
        }
    }
    for (; k < kickFrames.size(); ++k)
        ADD_FAILURE() << "no kick onset at " << kickFrames[k] / 44.1 << " ms";
    for (size_t i = 0; i < stray.size() && i < 20; ++i)
        ADD_FAILURE() << "kick-like onset without code 0 at " << stray[i] / 44.1 << " ms, "
                      << (stray[i] - *std::prev(std::upper_bound(kickFrames.begin(),
                                                                 kickFrames.end(), stray[i]))) /
                             44.1
                      << " ms after a kick";
    EXPECT_EQ(matched, kickFrames.size());
    EXPECT_TRUE(stray.empty()) << stray.size() << " stray onsets";
    std::printf("kicks: %zu expected, %zu matched, worst offset %.2f ms, %zu stray\n",
                kickFrames.size(), matched, worstMs, stray.size());
}

// ---- the mix ------------------------------------------------------------------------------

double sectionLoudness(const Generated& g, int first, int last) {
    return song::spanLoudness(g.decoded.samples, song::orderSpan(g.song, first, last, 44100.0),
                              44100);
}

TEST(SongContent, TheDropIsTheLoudestPartAndTheGroovesSitUnderIt) {
    const Generated& g = generated();
    ASSERT_EQ(g.decoded.rate, 44100);
    const song::Section& drop = song::dropSection();
    const double dropLufs = sectionLoudness(g, drop.firstOrder, drop.lastOrder);
    for (const song::Section& s : song::grooveSections()) {
        double below = dropLufs - sectionLoudness(g, s.firstOrder, s.lastOrder);
        EXPECT_GE(below, 1.5) << s.name << " is too close to the drop";
        EXPECT_LE(below, 2.0) << s.name << " is too far under the drop";
        std::printf("%-15s %.2f LU under the drop (%.2f LUFS)\n", s.name, below, dropLufs);
    }
    // Nothing else outside the drop comes near it either: no single order of the rest.
    for (int k = 0; k < drop.firstOrder; ++k)
        EXPECT_LT(sectionLoudness(g, k, k), dropLufs) << "order " << k << " louder than the drop";
}

TEST(SongContent, FillsAndRisersStayUnderTheSectionTheyLeadInto) {
    const Generated& g = generated();
    for (const song::Fill& f : song::fills()) {
        const song::Section& into = song::sectionStartingAt(f.intoOrder);
        ASSERT_EQ(into.firstOrder, f.intoOrder);
        double fill = sectionLoudness(g, f.order, f.order);
        double next = sectionLoudness(g, into.firstOrder, into.lastOrder);
        EXPECT_LE(fill, next) << "order " << f.order << " is louder than " << into.name;
    }
}

TEST(SongContent, GroovesAreWideAndTheBassPlaysOffTheBeat) {
    const Generated& g = generated();
    // The song is in A minor: the kick's body settles on an A, so it and the bass agree.
    int kick = g.song.instrumentByNumber(1);
    ASSERT_GE(kick, 0);
    EXPECT_EQ(static_cast<int>(std::lround(g.song.instruments[kick].params[song::kNote])) % 12, 9);
    const std::vector<float>& x = g.decoded.samples;
    std::vector<song::Section> sections = song::grooveSections();
    sections.push_back(song::dropSection());
    for (const song::Section& s : sections) {
        song::Span span = song::orderSpan(g.song, s.firstOrder, s.lastOrder, 44100.0);
        double width = song::sideMinusMidLu(x, span, 44100);
        EXPECT_GE(width, -10.0) << s.name << " is nearly mono";
        EXPECT_LE(width, -3.0) << s.name << ": the side outweighs the centre";
        // The bass's band between the kicks: loud enough to be heard as its own part beside
        // the kick, which owns the on-beat half of the band.
        double offOn =
            song::offBeatMinusOnBeatDb(x, g.song, s.firstOrder, s.lastOrder, 44100, 55.0, 200.0);
        EXPECT_GE(offOn, -8.0) << s.name << ": the bass hides under the kick";
        EXPECT_LE(offOn, 0.0) << s.name << ": the off-beats outweigh the kick";
        // The low mids against the presence band: the bass's weight sits at its note and the
        // octave above, so the off-beats keep their low end without a boxy 110-300 Hz.
        const double lowMid = song::lowMidOverPresenceDb(x, span, 44100);
        EXPECT_LE(lowMid, 8.0) << s.name << ": 110-300 Hz buries the presence band";
        std::printf(
            "%-15s side %.2f LU from mid, 55-200 Hz off-beat %.2f dB from on-beat, "
            "110-300 Hz %.2f dB over 2-6 kHz\n",
            s.name, width, offOn, lowMid);
    }
}

// The rendered master, before the Ogg encoder: its true peak leaves room for what the codecs
// add on their way to a capture's sound (Vorbis here, AAC after it in a video), which is two
// decibels and more on this mix's densest bars.
TEST(SongContent, TheMasterLeavesTheCodecsHeadroom) {
    const Generated& g = generated();
    const std::vector<float> master = song::renderSong(g.song);
    const double samplePeak = song::samplePeakDb(master.data(), master.size() / 2);
    const double truePeak = song::truePeakDb(master);
    EXPECT_GE(truePeak, samplePeak);
    EXPECT_LE(truePeak, -3.4) << "the master's inter-sample peaks leave the codecs no room";
    std::printf("master: sample peak %.2f dBFS, true peak %.2f dBTP\n", samplePeak, truePeak);
}

TEST(SongContent, TheEndingFadesOut) {
    const Generated& g = generated();
    // Quarter seconds of the last three: every one quieter than the one before, falling by
    // at least 30 dB in all and ending in silence.
    std::vector<double> env = song::endingEnvelopeDb(g.decoded.samples, 44100, 3.0, 0.25);
    ASSERT_EQ(env.size(), 12u);
    for (size_t i = 1; i < env.size(); ++i)
        EXPECT_LT(env[i], env[i - 1]) << "the ending rises again at window " << i;
    EXPECT_LE(env.back(), -70.0) << "the track is cut, not faded";
    EXPECT_GE(env.front() - env.back(), 30.0);
    EXPECT_GE(env.front(), -40.0) << "the fade starts in silence";
}

TEST(SongContent, SameSourcesGiveIdenticalBytes) {
    const Generated& g = generated();
    if (!g.fromTool)
        GTEST_SKIP() << "the content tool has not run into " << toolOutputDir();
    // This test's own build of the song sources against the content tool's files.
    song::SongContent mine = song::buildSongContent(g.song);
    EXPECT_TRUE(mine.ogg == g.ogg) << "the content tool's Ogg differs from this build's";
    EXPECT_TRUE(mine.patterns == g.patterns);
    // Encoding is a pure function of the samples.
    std::vector<uint8_t> again =
        song::encodeOggVorbis(mine.samples, song::kSampleRate, song::kOggQuality, g.song.title);
    EXPECT_TRUE(again == mine.ogg);
}

}  // namespace
