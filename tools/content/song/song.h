// The song: its text description (assets/song/*.song, documented in docs/song-format.md)
// parsed and compiled into what both the synthesizer and the pattern-data writer read.
//
// One description gives the audio and the show's pattern data, so a cell byte is written on
// exactly the rows where the synthesizer strikes that instrument. Parsing refuses anything it
// does not understand with "file:line: reason".
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/pattern_data_format.h"

namespace song {

// The pattern data's layout fixes the song's shape.
constexpr int kSongTracks = pattern_data::kTrackCount;
constexpr int kSongMaxRows = pattern_data::kMaxRows;
constexpr int kSongOrders = pattern_data::kOrderCount;
constexpr int kMaxInstrument = 255;

// Parameters an instrument has; every one may be set on the instrument line and changed over
// time with `set` and `ramp` lines in patterns. Units: see docs/song-format.md.
enum Param : int {
    kLevel,    // linear gain, 0..4
    kPan,      // -1 (left) .. 1 (right)
    kReverb,   // send to the reverb, 0..1
    kDelay,    // send to the delay, 0..1
    kDuck,     // side-chain depth from the kick, 0..1
    kCutoff,   // filter cutoff, Hz
    kReso,     // filter resonance, 0..1
    kEnv,      // filter envelope depth, octaves (kick: pitch sweep start, Hz)
    kAttack,   // seconds
    kDecay,    // seconds
    kSustain,  // 0..1
    kRelease,  // seconds
    kNote,     // default MIDI note of an `x` hit
    kDetune,   // cents between the detuned oscillators
    kDrive,    // saturation, 0 = clean
    kTone,     // kind-specific colour (Hz or ratio), see docs/song-format.md
    kSwing,    // how late the second 16th of every eighth sounds, in 16ths (0..0.5)
    kParamCount
};
const char* paramName(int param);
int paramByName(const std::string& name);  // -1 when unknown

enum class Kind {
    Kick,
    Clap,
    Hat,
    Rim,
    Conga,
    Shaker,
    Bass,
    Stab,
    Pad,
    Lead,
    Pluck,
    Crash,
    Riser,
    Sweep,
    Drone
};
const char* kindName(Kind kind);

struct Instrument {
    int number = 0;  // 1..255: the cell byte of its hits; code = number - 1
    std::string name;
    Kind kind = Kind::Kick;
    std::array<float, kParamCount> params{};  // values before any automation
};

struct NoteEvent {
    int32_t row = 0;         // absolute row of the song
    int32_t lengthRows = 1;  // until the next note or off on its track, or its pattern's end
    int track = 0;
    int instrument = 0;        // index into Song::instruments
    std::vector<float> notes;  // MIDI note numbers (a chord has several)
    float volume = 1.0f;       // 0..1
};

struct Song {
    std::string title;
    double bpm = 128.0;
    int rowsPerBeat = 16;
    float masterGain = 1.0f;  // linear, before the limiter
    float ceilingDb = -1.5f;  // limiter ceiling, dBFS
    float width = 1.0f;       // master side (L - R) gain against the mid: 1 leaves it as mixed
    float lowMidDb = 0.0f;    // master bell on the low mids, dB (negative cuts)
    float lowMidHz = 200.0f;
    float lowMidQ = 0.7f;     // centre over bandwidth: 0.7 is about an octave and a half
    float presenceDb = 0.0f;  // master bell on the presence band, dB
    float presenceHz = 3500.0f;
    float presenceQ = 0.7f;
    float airHz = 16000.0f;  // the master low-pass: the codecs' overshoot grows with what is above
    float reverbSeconds = 2.0f;  // reverb decay time (RT60)
    float delayRows = 12.0f;     // delay time in rows
    float delayFeedback = 0.4f;
    float tailSeconds = 1.5f;  // audio after the last row
    float fadeSeconds = 0.2f;  // the fade-out at the very end

    std::vector<Instrument> instruments;
    std::array<std::string, kSongTracks> trackNames;
    std::vector<int32_t> orders;       // pattern number per order
    std::vector<int32_t> patternRows;  // row count per pattern
    std::vector<std::string> patternLabels;
    // cells[p][track][row]: 0 or the struck instrument's number.
    std::vector<std::array<std::array<uint8_t, kSongMaxRows>, kSongTracks>> cells;
    std::vector<NoteEvent> events;  // sorted by row, then track
    // automation[i][param]: value per absolute row, empty when never automated.
    std::vector<std::array<std::vector<float>, kParamCount>> automation;
    // masterGainAutomation[row]: the master gain per absolute row, empty when never automated.
    std::vector<float> masterGainAutomation;

    int32_t totalRows() const;
    int32_t orderStartRow(int order) const;
    double rowSeconds() const { return 60.0 / bpm / rowsPerBeat; }
    float paramAt(int instrument, int param, int32_t row) const;
    float masterGainAt(int32_t row) const;
    int instrumentByNumber(int number) const;  // index, -1 when none
};

struct SongError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses a song description; `sourceName` prefixes error messages.
Song parseSong(const std::string& text, const std::string& sourceName);
// Reads assets/song/lumenvale.song below `assetsDir`.
Song loadShowSong(const std::string& assetsDir);

}  // namespace song
