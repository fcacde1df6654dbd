// The song description: how clips, sequences and patterns become cells and notes, how
// automation holds and ramps, what the parser refuses; the loudness meter against the
// BS.1770 reference tone; a small song rendered twice and its kick placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "song/loudness.h"
#include "song/mix_measure.h"
#include "song/pattern_data.h"
#include "song/song.h"
#include "song/synth.h"

namespace {

// 66 one-row patterns after the given ones, so small songs stay small.
std::string withFiller(const std::string& head, int firstFiller) {
    std::string s = head;
    for (int p = firstFiller; p < 66; ++p) s += "pattern " + std::to_string(p) + " rows=1\n";
    return s;
}

const char* kHeader =
    "tempo 128\n"
    "instrument 1 kick kick\n"
    "instrument 7 clap clap\n"
    "instrument 2 bass bass cutoff=300\n"
    "track 0 kick\n"
    "track 5 clap\n"
    "track 9 bass\n"
    "chord Am A3 C4 E4\n"
    "clip k inst=kick step=4\n"
    "  x . . .\n"
    "clip c inst=clap step=2\n"
    "  . x:50\n"
    "clip b inst=bass step=2\n"
    "  A1 - Am .\n";

TEST(SongFormat, SequencesRepeatAndFillTheirPattern) {
    song::Song s = song::parseSong(withFiller(std::string(kHeader) + "pattern 0 rows=20 \"first\"\n"
                                                                     "  kick: k\n"
                                                                     "  clap: _3 c\n"
                                                                     "  bass: b\n"
                                                                     "pattern 1 rows=8 from=0\n"
                                                                     "  clap: -\n",
                                              2),
                                   "t.song");
    ASSERT_EQ(s.orders.size(), 66u);
    EXPECT_EQ(s.patternRows[0], 20);
    EXPECT_EQ(s.patternLabels[0], "first");
    EXPECT_EQ(s.totalRows(), 20 + 8 + 64);
    // kick every 16 rows, as byte 1 (code 0)
    for (int r = 0; r < 20; ++r) EXPECT_EQ(s.cells[0][0][r], r % 16 == 0 ? 1 : 0) << r;
    // "_3 c" is 7 rows long: clap hits on rows 3 + 2 = 5, 12, 19
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(s.cells[0][5][r], (r == 5 || r == 12 || r == 19) ? 7 : 0) << r;
    // bass: note on rows 0 and 4 (the chord), off on row 2: offs leave no cell
    EXPECT_EQ(s.cells[0][9][0], 2);
    EXPECT_EQ(s.cells[0][9][2], 0);
    EXPECT_EQ(s.cells[0][9][4], 2);
    // pattern 1 inherits kick and bass, and silences the clap
    EXPECT_EQ(s.cells[1][0][0], 1);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(s.cells[1][5][r], 0);
    // rows past a pattern's row count stay empty
    EXPECT_EQ(s.cells[1][0][16], 0);

    // Notes: a note lasts until the next note or off on its track, or its pattern's end.
    const song::NoteEvent* chord = nullptr;
    const song::NoteEvent* first = nullptr;
    for (const song::NoteEvent& ev : s.events) {
        if (ev.track == 9 && ev.row == 0)
            first = &ev;
        if (ev.track == 9 && ev.row == 4)
            chord = &ev;
    }
    ASSERT_TRUE(first && chord);
    EXPECT_EQ(first->lengthRows, 2);
    EXPECT_EQ(first->notes, std::vector<float>{33.0f});
    EXPECT_EQ(chord->notes, (std::vector<float>{57.0f, 60.0f, 64.0f}));
    EXPECT_EQ(chord->lengthRows, 4);  // rows 4..7, until the next note on row 8
    for (const song::NoteEvent& ev : s.events) {
        if (ev.track != 5)
            continue;
        EXPECT_NEAR(ev.volume, 50.0f / 99.0f, 1e-6f);
    }
    for (size_t i = 1; i < s.events.size(); ++i) EXPECT_LE(s.events[i - 1].row, s.events[i].row);

    std::vector<uint8_t> file = song::writePatternData(s);
    ASSERT_EQ(file.size(), 811560u);
    EXPECT_EQ(file[24 + 0 * 12292 + 512 * 5 + 12], 7);  // pattern 0, track 5, row 12
    EXPECT_EQ(file[24 + 1 * 12292 + 12288], 8);         // row count of pattern 1
    EXPECT_EQ(file[811296 + 4 * 65], 65);               // order 65 plays pattern 65
}

TEST(SongFormat, AutomationHoldsAndRamps) {
    song::Song s = song::parseSong(withFiller(std::string(kHeader) + "pattern 0 rows=10\n"
                                                                     "pattern 1 rows=10\n"
                                                                     "  ramp bass.cutoff 100 1000\n"
                                                                     "pattern 2 rows=10\n"
                                                                     "  ramp bass.level 1 4 exp\n"
                                                                     "  ramp master.gain 1 2\n"
                                                                     "pattern 3 rows=10\n"
                                                                     "  set bass.cutoff 50\n",
                                              4),
                                   "t.song");
    int bass = 2;
    ASSERT_EQ(s.instruments[bass].name, "bass");
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 5), 300.0f);  // before any change
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 10), 100.0f);
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 15), 550.0f);
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 25), 1000.0f);  // held after the ramp
    EXPECT_NEAR(s.paramAt(bass, song::kLevel, 25), 2.0f, 1e-5f);   // exponential midpoint
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 30), 50.0f);
    EXPECT_FLOAT_EQ(s.paramAt(bass, song::kCutoff, 99), 50.0f);
    EXPECT_FLOAT_EQ(s.paramAt(0, song::kCutoff, 15), s.instruments[0].params[song::kCutoff]);
    // The master gain: the master line's value until automated, then ramped and held.
    EXPECT_FLOAT_EQ(s.masterGainAt(5), s.masterGain);
    EXPECT_FLOAT_EQ(s.masterGainAt(25), 1.5f);
    EXPECT_FLOAT_EQ(s.masterGainAt(99), 2.0f);
}

// The first frame that sounds of a song whose only note is a hat on `row`.
int64_t firstSoundingFrame(int row, float swing) {
    std::string text = "tempo 128\ninstrument 3 hat hat swing=";
    text += std::to_string(swing);
    text += "\ntrack 2 hat\nclip h inst=hat step=64\n  x\npattern 0 rows=16\n  hat: ";
    if (row > 0) {
        text += '_';
        text += std::to_string(row);
        text += ' ';
    }
    text += "h\n";
    song::Song s = song::parseSong(withFiller(text, 1), "t.song");
    s.tailSeconds = 0.1f;
    std::vector<float> x = song::renderSong(s);
    for (size_t i = 0; i < x.size() / 2; ++i)
        if (x[2 * i] != 0.0f || x[2 * i + 1] != 0.0f)
            return static_cast<int64_t>(i);
    return -1;
}

TEST(SongFormat, SwingDelaysOnlyTheSecond16thOfEachEighth) {
    // A row is 29.3 ms, a 16th four rows: swing 0.25 moves row 4 and row 12 by one row, and
    // leaves rows 0 and 8 where they are. The pattern data keeps every row either way.
    const int64_t rowFrames = 1292;
    struct Case {
        int row;
        float swing;
        int64_t lateRows;
    };
    const Case cases[] = {{4, 0.0f, 0}, {4, 0.25f, 1}, {12, 0.5f, 2}, {8, 0.5f, 0}, {0, 0.5f, 0}};
    for (const Case& c : cases) {
        int64_t expected =
            static_cast<int64_t>(std::llround(c.row * rowFrames * 1.0)) + c.lateRows * rowFrames;
        EXPECT_NEAR(firstSoundingFrame(c.row, c.swing), expected, 3)
            << "row " << c.row << " swing " << c.swing;
    }
}

TEST(SongFormat, RefusalsNameTheLineAndTheReason) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"pattern 0 rows=513\n", "t.song:15: rows must be 1 to 512"},
        {"pattern 0 rows=4\n  kick: nope\n", "t.song:16: unknown clip \"nope\""},
        {"pattern 0 rows=4\n  drums: k\n", "t.song:16: unknown track \"drums\""},
        {"clip z inst=kick\n  y\n", "t.song:16: unknown cell \"y\""},
        {"clip z inst=kick\n  x:100\n", "t.song:16: volume in \"x:100\" must be 0 to 99"},
        {"instrument 1 again kick\n", "t.song:15: instrument 1 again defined twice"},
        {"instrument 9 fm organ\n", "t.song:15: unknown instrument kind \"organ\""},
        {"pattern 0 rows=4\n  ramp bass.colour 1 2\n", "t.song:16: unknown parameter \"colour\""},
        {"pattern 0 rows=4\n  ramp bass.cutoff 0 2 exp\n",
         "t.song:16: an exp ramp needs values above 0"},
        {"pattern 3 rows=4 from=2\n", "t.song:15: from= names a pattern not defined above"},
        {"title \"t\"\n  x x\n", "t.song:16: indented line outside a clip or pattern"},
        {"swing 12\n", "t.song:15: unknown line \"swing\""},
    };
    for (const Case& c : cases) {
        std::string text = std::string(kHeader) + c.body;
        try {
            song::parseSong(text, "t.song");
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const song::SongError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
    }
    try {
        song::parseSong(withFiller(kHeader, 1), "t.song");
        ADD_FAILURE() << "accepted a song without pattern 0";
    } catch (const song::SongError& e) {
        EXPECT_NE(std::string(e.what()).find("pattern 0 is missing"), std::string::npos)
            << e.what();
    }
}

TEST(SongFormat, LoudnessMeterMatchesTheReferenceTone) {
    // BS.1770: a 997 Hz sine at full scale in one channel reads -3.01 LUFS; -20 dB reads -23.01.
    const int rate = 44100;
    for (double amplitudeDb : {0.0, -20.0}) {
        std::vector<float> x(2 * rate * 5, 0.0f);
        double a = std::pow(10.0, amplitudeDb / 20.0);
        for (int i = 0; i < rate * 5; ++i)
            x[2 * i] = static_cast<float>(a * std::sin(2.0 * M_PI * 997.0 * i / rate));
        EXPECT_NEAR(song::integratedLoudness(x, rate), -3.01 + amplitudeDb, 0.05);
    }
    std::vector<float> silence(2 * rate, 0.0f);
    EXPECT_LE(song::integratedLoudness(silence, rate), -70.0);
}

TEST(SongFormat, TruePeakMeterFindsThePeaksBetweenSamples) {
    // Sines at -6 dBFS whose samples miss their crests by a known phase, in either channel: the
    // sample peak reads low by that much, the true peak reads the crest (within the
    // interpolator's ripple).
    const int rate = 44100;
    struct Case {
        double hz, phase;  // phase of the first sample, radians
        int channel;
        double samplePeakDb;  // what the samples alone show
    };
    const Case cases[] = {
        {rate / 4.0, M_PI / 4.0, 0, -6.0 - 3.01},  // crests halfway between two samples
        {rate / 4.0, M_PI / 4.0, 1, -6.0 - 3.01},  // the right channel is metered too
        {rate / 6.0, 0.0, 0, -6.0 - 1.25},         // 7.35 kHz, crests off the samples
        {997.0, 0.0, 1, -6.0},                     // slow enough that samples find it
    };
    const int frames = rate / 10, fade = rate / 100;  // faded in and out: no edges that ring
    for (const Case& c : cases) {
        std::vector<float> x(2 * frames, 0.0f);
        for (int i = 0; i < frames; ++i) {
            const double edge = std::min(1.0, std::min(i, frames - 1 - i) / double(fade));
            const double a = std::pow(10.0, -6.0 / 20.0) * (0.5 - 0.5 * std::cos(M_PI * edge));
            x[2 * i + c.channel] =
                static_cast<float>(a * std::sin(2.0 * M_PI * c.hz * i / rate + c.phase));
        }
        EXPECT_NEAR(song::samplePeakDb(x.data(), x.size() / 2), c.samplePeakDb, 0.02) << c.hz;
        EXPECT_NEAR(song::truePeakDb(x), -6.0, 0.3) << c.hz << " Hz";
    }
    std::vector<float> silence(2 * rate, 0.0f);
    EXPECT_LE(song::truePeakDb(silence), -150.0);
}

TEST(SongFormat, SmallSongRendersTheSameTwiceWithKicksOnTheirRows) {
    song::Song s = song::parseSong(withFiller(std::string(kHeader) + "pattern 0 rows=64\n"
                                                                     "  kick: k\n"
                                                                     "  bass: b\n",
                                              1),
                                   "t.song");
    s.tailSeconds = 0.2f;
    std::vector<float> a = song::renderSong(s);
    std::vector<float> b = song::renderSong(s);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    int64_t frames = song::rowStartFrame(s, s.totalRows()) + static_cast<int64_t>(0.2 * 44100);
    EXPECT_EQ(static_cast<int64_t>(a.size()), 2 * frames);
    // Silence before the first kick's row would be wrong: row 0 sounds within its first ms.
    float early = 0.0f;
    for (int i = 0; i < 44; ++i) early = std::max(early, std::fabs(a[2 * i]));
    EXPECT_GT(early, 0.01f);
    EXPECT_LE(song::samplePeakDb(a.data(), a.size() / 2), s.ceilingDb + 0.01);
    for (float v : a) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace

namespace {

// A bar of kick, bass, clap and a hat panned right, at a level the clipper and the limiter
// leave alone, with the given extra master settings.
std::vector<float> smallMix(const std::string& master) {
    std::string text = "tempo 128\nmaster gain=0.25 " + master +
                       "\ninstrument 1 kick kick\ninstrument 2 bass bass cutoff=900\n"
                       "instrument 3 hat hat pan=0.8\ninstrument 7 clap clap pan=-0.3\n"
                       "track 0 kick\ntrack 2 hat\ntrack 5 clap\ntrack 9 bass\n"
                       "clip k inst=kick step=16\n  x\nclip h inst=hat step=4\n  x . x x\n"
                       "clip c inst=clap step=32\n  . x\nclip b inst=bass step=8\n  A1 A2\n"
                       "pattern 0 rows=64\n  kick: k\n  hat: h\n  clap: c\n  bass: b\n";
    song::Song s = song::parseSong(withFiller(text, 1), "t.song");
    s.tailSeconds = 0.3f;
    return song::renderSong(s);
}

}  // namespace

TEST(SongFormat, MasterWidthScalesOnlyTheSide) {
    const std::vector<float> plain = smallMix(""), mono = smallMix("width=0"),
                             wide = smallMix("width=2");
    const song::Span all{0, plain.size() / 2};
    double worst = 0.0;
    for (size_t i = 0; i < mono.size() / 2; ++i)
        worst = std::max(worst, std::fabs(double(mono[2 * i]) - mono[2 * i + 1]));
    EXPECT_LT(worst, 1e-6) << "width 0 leaves a side signal";
    // Doubling the side raises it by 6 dB against an unchanged mid.
    const double gain = song::sideMinusMidLu(wide, all, song::kSampleRate) -
                        song::sideMinusMidLu(plain, all, song::kSampleRate);
    EXPECT_NEAR(gain, 6.02, 0.3);
    EXPECT_NEAR(song::integratedLoudness(mono, song::kSampleRate) -
                    song::integratedLoudness(plain, song::kSampleRate),
                -0.2, 1.0);
}

TEST(SongFormat, MasterBellsCutAndLiftTheirBandsOnly) {
    const std::vector<float> plain = smallMix("");
    const song::Span all{0, plain.size() / 2};
    const int rate = song::kSampleRate;
    struct Case {
        const char* master;
        double loHz, hiHz;  // the band the bell is centred in
        double change;      // its expected change, dB
    };
    const Case cases[] = {
        // The bass plays A1 and A2: 220 Hz is a harmonic of both.
        {"low_mid_db=-6 low_mid_hz=220", 200.0, 240.0, -6.0},
        {"presence_db=4 presence_hz=3500", 3200.0, 3800.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master);
        const std::vector<float> eq = smallMix(c.master);
        const double inBand = song::bandLevelDb(eq, all, rate, c.loHz, c.hiHz) -
                              song::bandLevelDb(plain, all, rate, c.loHz, c.hiHz);
        // The measuring band's skirts take in the neighbouring harmonics, which the bell moves
        // less than its centre: the change lands a little short of the bell's gain.
        EXPECT_NEAR(inBand, c.change * 0.8, 1.5);
        // Three octaves away the bell leaves the mix as it was.
        const double far = c.loHz > 1000.0 ? 60.0 : 8000.0;
        const double outBand = song::bandLevelDb(eq, all, rate, far * 0.8, far * 1.25) -
                               song::bandLevelDb(plain, all, rate, far * 0.8, far * 1.25);
        EXPECT_NEAR(outBand, 0.0, 0.5);
    }
}
