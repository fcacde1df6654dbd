// Parser and compiler of the song description (see docs/song-format.md).
//
// Sections: 1 names and tokens, 2 line parsing, 3 compiling patterns into cells and events,
// 4 automation tables.
#include "song/song.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace song {

// ---------------------------------------------------------------------------------------------
// 1. Names and tokens
// ---------------------------------------------------------------------------------------------

namespace {

// Indexed by parameter number, so the order has to agree with the parameter constants such as
// kNote and with the columns of kKinds.
const char* const kParamNames[kParamCount] = {
    "level", "pan",     "reverb",  "delay", "duck",   "cutoff", "reso", "env",  "attack",
    "decay", "sustain", "release", "note",  "detune", "drive",  "tone", "swing"};

// The defaults follow the order of kParamNames. The rows of kKinds give 16 values and leave out
// swing, which therefore starts at 0.
struct KindInfo {
    Kind kind;
    const char* name;
    // level pan reverb delay duck cutoff reso env attack decay sustain release note detune drive
    // tone
    std::array<float, kParamCount> defaults;
};

const KindInfo kKinds[] = {
    {Kind::Kick, "kick", {1, 0, 0, 0, 0, 0, 0, 190, 0.0005f, 0.30f, 0, 0, 31, 0, 1.5f, 0.045f}},
    {Kind::Clap, "clap", {1, 0, 0.2f, 0, 0, 1300, 0.2f, 0, 0, 0.13f, 0, 0, 60, 0, 0.5f, 0.009f}},
    {Kind::Hat, "hat", {1, 0, 0, 0, 0, 8000, 0.1f, 0, 0, 0.04f, 0, 0, 60, 0, 0, 1}},
    {Kind::Rim, "rim", {1, 0, 0.1f, 0, 0, 1900, 0.4f, 0, 0, 0.035f, 0, 0, 60, 0, 0, 0.5f}},
    {Kind::Conga, "conga", {1, 0, 0.1f, 0, 0, 0, 0, 0.4f, 0, 0.18f, 0, 0, 57, 0, 0, 0.3f}},
    {Kind::Shaker, "shaker", {1, 0, 0, 0, 0, 6000, 0.2f, 0, 0.006f, 0.05f, 0, 0, 60, 0, 0, 0}},
    {Kind::Bass,
     "bass",
     {1, 0, 0, 0, 0.8f, 300, 0.3f, 2.5f, 0.003f, 0.18f, 0.5f, 0.03f, 33, 8, 1, 0.5f}},
    {Kind::Stab,
     "stab",
     {1, 0, 0.2f, 0.3f, 0.6f, 900, 0.2f, 2, 0.002f, 0.22f, 0, 0.08f, 57, 12, 0.5f, 0}},
    {Kind::Pad, "pad", {1, 0, 0.4f, 0.1f, 0.6f, 1800, 0.1f, 0, 0.8f, 1, 1, 1.6f, 57, 14, 0, 0.3f}},
    {Kind::Lead,
     "lead",
     {1, 0, 0.25f, 0.3f, 0.4f, 2200, 0.3f, 1.5f, 0.004f, 0.3f, 0.6f, 0.12f, 69, 9, 0.6f, 0.2f}},
    {Kind::Pluck, "pluck", {1, 0, 0.3f, 0.4f, 0.4f, 0, 0, 3, 0.001f, 0.25f, 0, 0.1f, 69, 0, 0, 2}},
    {Kind::Crash, "crash", {1, 0, 0.3f, 0, 0, 5000, 0, 0, 0, 1.4f, 0, 0, 60, 0, 0, 1}},
    {Kind::Riser, "riser", {1, 0, 0.3f, 0.2f, 0, 300, 0.5f, 5, 0, 0, 0, 0.02f, 48, 20, 0, 0.4f}},
    {Kind::Sweep, "sweep", {1, 0, 0.4f, 0, 0, 10000, 0.3f, 5.5f, 0.005f, 2.5f, 0, 0, 48, 0, 0, 0}},
    {Kind::Drone, "drone", {1, 0, 0.3f, 0, 0, 400, 0.2f, 0, 3, 0, 1, 3, 33, 10, 0.3f, 0.15f}},
};

// Produces messages of the form source:line: reason and does not return, so callers can use the
// checked value straight after the test.
[[noreturn]] void fail(const std::string& where, int line, const std::string& why) {
    throw SongError(where + ":" + std::to_string(line) + ": " + why);
}

// Splits at spaces and tabs outside quotes. The quote characters stay in the word, so a label with
// spaces arrives as one word that the caller can recognise and strip. An unclosed quote swallows
// the rest of the line, and the missing closing mark is what the title and label checks look for.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            word += c;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Accepts a string only if strtod consumes it to the end and the value is finite, so "12k", "inf"
// and "nan" fail. The output may already be overwritten when the result is false.
bool parseNumber(const std::string& s, double* out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(*out);
}

// Goes through double, so "4.0" and "1e2" count as integers while "2.5" does not. The 1e9 limit
// keeps the cast within the range of int.
bool parseInt(const std::string& s, int* out) {
    double v = 0.0;
    if (!parseNumber(s, &v) || v != std::floor(v) || std::fabs(v) > 1e9)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// "A1", "C#3", "Bb2" -> MIDI note (C4 = 60); -1 when not a note name.
int parseNoteName(const std::string& s) {
    // Semitones above C. Octaves turn over at C, so A and B carry the highest values although they
    // come first in the table.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G')
        return -1;
    int semi = kSemis[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') {
        ++semi;
        ++i;
    } else if (s[i] == 'b') {
        --semi;
        ++i;
    }
    // Exactly one octave digit from 0 to 8 must remain; the length test comes first so that s[i]
    // is not read past a name that stops after its accidental.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '8')
        return -1;
    // Octave 0 starts at 12: C4 gives 5 * 12 + 0 = 60 and Bb2 gives 3 * 12 + 10 = 46.
    return (s[i] - '0' + 1) * 12 + semi;
}

// key=value pairs of a header line, from word `first` on.
std::map<std::string, std::string> keyValues(const std::vector<std::string>& words, size_t first,
                                             const std::string& where, int line) {
    // A repeated key keeps its last value, and callers walk the pairs in alphabetical order rather
    // than in the order written.
    std::map<std::string, std::string> kv;
    for (size_t i = first; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        // Both sides of the sign must be present, so "vol=" and "=5" are refused.
        if (eq == std::string::npos || eq == 0 || eq + 1 == words[i].size())
            fail(where, line, "expected key=value, got \"" + words[i] + "\"");
        kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return kv;
}

// ---------------------------------------------------------------------------------------------
// 2. Line parsing
// ---------------------------------------------------------------------------------------------

struct Cell {
    // Empty lets an earlier note ring on, Hit starts a note, and Off ends one without starting
    // another.
    enum Type { Empty, Hit, Off } type = Empty;
    std::vector<float> notes;  // empty for a plain `x`
    float volume = 1.0f;
};

// A reusable run of rows for one instrument. Patterns refer to it by its index in clips_, which
// stays valid while that vector grows.
struct Clip {
    std::string name;
    int instrument = -1;  // index
    int step = 1;         // rows per token
    float volume = 1.0f;
    std::vector<Cell> cells;  // one per row
    int line = 0;
};

// One step of a track's sequence: either a clip or a rest, told apart by the sign of clip. A
// repeat count is unrolled into several items while parsing.
struct SeqItem {
    int clip = -1;  // -1: rest
    int rows = 0;   // rest length
};

// The sequence of one track in one pattern. compile() loops the items until the pattern is full,
// so the line need not spell out the whole length.
struct TrackLine {
    std::vector<SeqItem> items;  // empty: the track is silent
    int line = 0;
};

// The instrument index of automation lines on the master gain.
constexpr int kMasterAuto = -1;

// One set or ramp line. A set stores the same value in from and to, which lets compile() carry to
// forward in both cases. The parameter index has no meaning when the instrument is kMasterAuto.
struct AutoLine {
    int instrument = 0;
    int param = 0;
    bool ramp = false;
    bool exponential = false;
    float from = 0.0f;
    float to = 0.0f;
    int line = 0;
};

// A pattern as written, before its clips are laid out in rows. hasTrack records that a track was
// given a line here or through from=, even when that line makes it silent.
struct PatternDef {
    bool defined = false;
    int rows = 0;
    std::string label;
    std::array<TrackLine, kSongTracks> tracks;
    std::array<bool, kSongTracks> hasTrack{};
    std::vector<AutoLine> autos;
    int line = 0;
};

// Reads the text line by line into clips, patterns and song settings, then compile() resolves them
// into the Song. Names are looked up as lines are read, so instruments, tracks, chords and clips
// have to be defined above their first use. The first error throws and ends the parse. An object
// serves one run, since run() moves the song out.
class Parser {
public:
    Parser(const std::string& text, const std::string& where) : text_(text), where_(where) {}
    Song run();

private:
    void headerLine(const std::vector<std::string>& w);
    void clipBody(const std::vector<std::string>& w);
    void patternBody(const std::vector<std::string>& w, const std::string& raw);
    int instrumentIndex(const std::string& name) const;
    int trackIndex(const std::string& name) const;
    Cell parseToken(const std::string& token, const Clip& clip) const;
    void compile();

    // Held by reference, so the caller's text must outlive the parser.
    const std::string& text_;
    std::string where_;
    int line_ = 0;
    Song song_;
    std::map<std::string, std::vector<float>> chords_;
    std::vector<Clip> clips_;
    std::map<std::string, int> clipIndex_;
    std::vector<PatternDef> patterns_;
    // Says which body the indented lines belong to; current_ indexes clips_ or patterns_
    // accordingly.
    enum class Block { None, Clip, Pattern } block_ = Block::None;
    int current_ = -1;  // clip or pattern being filled
    bool tempoSeen_ = false;
};

// Returns the position in the instruments vector, which differs from the number written in the
// song text.
int Parser::instrumentIndex(const std::string& name) const {
    for (size_t i = 0; i < song_.instruments.size(); ++i)
        if (song_.instruments[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int Parser::trackIndex(const std::string& name) const {
    for (int t = 0; t < kSongTracks; ++t)
        if (song_.trackNames[t] == name)
            return t;
    return -1;
}

// Turns one word of a clip body into a cell. The fixed symbols are tried first, then chords, then
// note names, so a chord would win over a note of the same spelling; headerLine() refuses such
// chord names.
Cell Parser::parseToken(const std::string& token, const Clip& clip) const {
    Cell cell;
    std::string body = token;
    cell.volume = clip.volume;
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        int v = 0;
        if (!parseInt(token.substr(colon + 1), &v) || v < 0 || v > 99)
            fail(where_, line_, "volume in \"" + token + "\" must be 0 to 99");
        // The scale ends at 99, so "C4:99" is full volume and "C4:50" about 0.505. A volume on the
        // token replaces the clip's own instead of scaling it.
        cell.volume = static_cast<float>(v) / 99.0f;
        body = token.substr(0, colon);
    }
    if (body == ".") {
        if (colon != std::string::npos)
            fail(where_, line_, "an empty cell has no volume");
        return cell;
    }
    if (body == "-") {
        cell.type = Cell::Off;
        return cell;
    }
    cell.type = Cell::Hit;
    if (body == "x")
        return cell;
    auto chord = chords_.find(body);
    if (chord != chords_.end()) {
        // The notes are copied, so redefining the chord further down leaves this cell as it is.
        cell.notes = chord->second;
        return cell;
    }
    int note = parseNoteName(body);
    if (note < 0)
        fail(where_, line_, "unknown cell \"" + token + "\" (note, chord, x, . or -)");
    cell.notes.push_back(static_cast<float>(note));
    return cell;
}

// Each indented line appends to the same clip, so a long clip can be spread over several lines. A
// lone bar sign is only a visual divider and takes up no row.
void Parser::clipBody(const std::vector<std::string>& w) {
    Clip& clip = clips_[current_];
    for (const std::string& token : w) {
        if (token == "|")
            continue;
        Cell cell = parseToken(token, clip);
        clip.cells.push_back(cell);
        // Pads the token to step rows. With step=4 a token fills its own row and three Empty ones,
        // through which the note keeps sounding.
        for (int i = 1; i < clip.step; ++i) clip.cells.push_back(Cell{});
    }
}

// Handles an automation line or a track line. The raw text is passed along with the words because
// a track line is split at its colon, which may touch the name or the first clip.
void Parser::patternBody(const std::vector<std::string>& w, const std::string& raw) {
    PatternDef& pat = patterns_[current_];
    if (w[0] == "set" || w[0] == "ramp") {
        AutoLine a;
        a.line = line_;
        a.ramp = w[0] == "ramp";
        size_t need = a.ramp ? 4 : 3;
        // A set has three words and a ramp four; the one longer form is a ramp with a closing exp.
        if (w.size() != need && !(a.ramp && w.size() == 5 && w[4] == "exp"))
            fail(where_, line_,
                 a.ramp ? "ramp needs INSTRUMENT.PARAM FROM TO [exp]"
                        : "set needs INSTRUMENT.PARAM VALUE");
        size_t dot = w[1].find('.');
        if (dot == std::string::npos)
            fail(where_, line_, "expected INSTRUMENT.PARAM, got \"" + w[1] + "\"");
        // Tested before the instrument lookup, because master is not an entry in the instruments
        // list.
        if (w[1] == "master.gain") {
            a.instrument = kMasterAuto;
        } else {
            a.instrument = instrumentIndex(w[1].substr(0, dot));
            if (a.instrument < 0)
                fail(where_, line_, "unknown instrument \"" + w[1].substr(0, dot) + "\"");
            a.param = paramByName(w[1].substr(dot + 1));
            if (a.param < 0)
                fail(where_, line_, "unknown parameter \"" + w[1].substr(dot + 1) + "\"");
        }
        double from = 0.0, to = 0.0;
        if (!parseNumber(w[2], &from))
            fail(where_, line_, "bad number \"" + w[2] + "\"");
        // A set has no second number; copying the first makes it a constant line.
        to = from;
        if (a.ramp && !parseNumber(w[3], &to))
            fail(where_, line_, "bad number \"" + w[3] + "\"");
        a.exponential = w.size() == 5;
        // The exponential curve raises to / from to a power, which needs both ends above zero.
        if (a.exponential && (from <= 0.0 || to <= 0.0))
            fail(where_, line_, "an exp ramp needs values above 0");
        a.from = static_cast<float>(from);
        a.to = static_cast<float>(to);
        // Lines are applied in the order written, so a later one on the same parameter replaces
        // the earlier one's values.
        pat.autos.push_back(a);
        return;
    }
    size_t colon = raw.find(':');
    if (colon == std::string::npos)
        fail(where_, line_, "expected TRACK: sequence, set or ramp");
    std::string name = raw.substr(0, colon);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    int track = trackIndex(name);
    if (track < 0)
        fail(where_, line_, "unknown track \"" + name + "\"");
    TrackLine tl;
    tl.line = line_;
    std::vector<std::string> seq = splitWords(raw.substr(colon + 1));
    if (seq.empty())
        fail(where_, line_, "empty sequence (write - for a silent track)");
    // A lone dash leaves the items empty but still reaches the assignment below. That is how a
    // pattern silences a track that it took over through from=.
    if (!(seq.size() == 1 && seq[0] == "-")) {
        for (const std::string& item : seq) {
            SeqItem it;
            if (item[0] == '_') {
                // At least one row is required, which also keeps the filling loop in compile()
                // moving forward.
                if (!parseInt(item.substr(1), &it.rows) || it.rows < 1)
                    fail(where_, line_, "a rest is _ROWS, got \"" + item + "\"");
                tl.items.push_back(it);
                continue;
            }
            std::string clipName = item;
            int repeat = 1;
            size_t star = item.find('*');
            if (star != std::string::npos) {
                clipName = item.substr(0, star);
                if (!parseInt(item.substr(star + 1), &repeat) || repeat < 1)
                    fail(where_, line_, "bad repeat count in \"" + item + "\"");
            }
            auto found = clipIndex_.find(clipName);
            if (found == clipIndex_.end())
                fail(where_, line_, "unknown clip \"" + clipName + "\"");
            it.clip = found->second;
            // "beat*4" becomes four items with the same clip index, so compile() needs no notion
            // of repeats.
            for (int r = 0; r < repeat; ++r) tl.items.push_back(it);
        }
    }
    // Replaces the whole sequence, whether it came from from= or from an earlier line for this
    // track.
    pat.tracks[track] = tl;
    pat.hasTrack[track] = true;
}

// Handles the lines that start in the first column, chosen by their first word. Settings go
// straight into song_, while clip and pattern also open a block for the indented lines that
// follow.
void Parser::headerLine(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    // Any header closes the open block. Only the clip and pattern branches open a new one, so an
    // indented line after tempo, for instance, is an error.
    block_ = Block::None;
    if (k == "title") {
        if (w.size() < 2 || w[1].front() != '"' || w.back().back() != '"')
            fail(where_, line_, "title needs a quoted text");
        std::string t;
        // Words are joined again with single spaces, then the outer quotes are cut off.
        for (size_t i = 1; i < w.size(); ++i) t += (i > 1 ? " " : "") + w[i];
        song_.title = t.substr(1, t.size() - 2);
    } else if (k == "tempo" || k == "rows_per_beat") {
        double v = 0.0;
        if (w.size() != 2 || !parseNumber(w[1], &v) || v <= 0.0)
            fail(where_, line_, k + " needs one positive number");
        if (k == "tempo") {
            song_.bpm = v;
            tempoSeen_ = true;
        } else {
            song_.rowsPerBeat = static_cast<int>(v);
        }
    } else if (k == "master") {
        // Settings not named here keep the value they already have, so several master lines add
        // up.
        for (auto& [key, value] : keyValues(w, 1, where_, line_)) {
            double v = 0.0;
            if (!parseNumber(value, &v))
                fail(where_, line_, "bad number \"" + value + "\"");
            float f = static_cast<float>(v);
            if (key == "gain")
                song_.masterGain = f;
            else if (key == "ceiling")
                song_.ceilingDb = f;
            else if (key == "width")
                song_.width = f;
            else if (key == "low_mid_db")
                song_.lowMidDb = f;
            else if (key == "low_mid_hz")
                song_.lowMidHz = f;
            else if (key == "low_mid_q")
                song_.lowMidQ = f;
            else if (key == "presence_db")
                song_.presenceDb = f;
            else if (key == "presence_hz")
                song_.presenceHz = f;
            else if (key == "presence_q")
                song_.presenceQ = f;
            else if (key == "air_hz")
                song_.airHz = f;
            else if (key == "reverb_time")
                song_.reverbSeconds = f;
            else if (key == "delay_rows")
                song_.delayRows = f;
            else if (key == "delay_feedback")
                song_.delayFeedback = f;
            else if (key == "tail")
                song_.tailSeconds = f;
            else if (key == "fade")
                song_.fadeSeconds = f;
            else
                fail(where_, line_, "unknown master setting \"" + key + "\"");
        }
    } else if (k == "instrument") {
        int number = 0;
        if (w.size() < 4 || !parseInt(w[1], &number) || number < 1 || number > kMaxInstrument)
            fail(where_, line_, "instrument needs NUMBER (1-255) NAME KIND [param=value...]");
        // Both have to be unique: the number is what the cells store, and the name is what the
        // rest of the text refers to.
        if (song_.instrumentByNumber(number) >= 0 || instrumentIndex(w[2]) >= 0)
            fail(where_, line_, "instrument " + w[1] + " " + w[2] + " defined twice");
        const KindInfo* info = nullptr;
        for (const KindInfo& ki : kKinds)
            if (w[3] == ki.name)
                info = &ki;
        if (!info)
            fail(where_, line_, "unknown instrument kind \"" + w[3] + "\"");
        Instrument inst;
        inst.number = number;
        inst.name = w[2];
        inst.kind = info->kind;
        // The kind's defaults are copied first, so the line only needs to list what differs from
        // them.
        inst.params = info->defaults;
        for (auto& [key, value] : keyValues(w, 4, where_, line_)) {
            int p = paramByName(key);
            if (p < 0)
                fail(where_, line_, "unknown parameter \"" + key + "\"");
            double v = 0.0;
            int note = parseNoteName(value);
            // Only the note parameter takes a note name, so note=A1 and note=33 mean the same.
            // Other parameters need a plain number.
            if (p == kNote && note >= 0)
                v = note;
            else if (!parseNumber(value, &v))
                fail(where_, line_, "bad number \"" + value + "\"");
            inst.params[p] = static_cast<float>(v);
        }
        song_.instruments.push_back(inst);
    } else if (k == "track") {
        int t = 0;
        if (w.size() != 3 || !parseInt(w[1], &t) || t < 0 || t >= kSongTracks)
            fail(where_, line_, "track needs NUMBER (0-23) NAME");
        // A non-empty name marks the slot as taken, and a name may belong to one slot only because
        // track lines find their slot by it.
        if (!song_.trackNames[t].empty() || trackIndex(w[2]) >= 0)
            fail(where_, line_, "track " + w[1] + " " + w[2] + " defined twice");
        song_.trackNames[t] = w[2];
    } else if (k == "chord") {
        if (w.size() < 3)
            fail(where_, line_, "chord needs NAME NOTE...");
        // parseToken() looks for x and then for chords before it tries notes, so a chord called C4
        // would hide the note and one called x could not be reached.
        if (parseNoteName(w[1]) >= 0 || w[1] == "x")
            fail(where_, line_, "a chord cannot be named like a note");
        std::vector<float> notes;
        for (size_t i = 2; i < w.size(); ++i) {
            int n = parseNoteName(w[i]);
            if (n < 0)
                fail(where_, line_, "bad note \"" + w[i] + "\"");
            notes.push_back(static_cast<float>(n));
        }
        chords_[w[1]] = notes;
    } else if (k == "clip") {
        if (w.size() < 2)
            fail(where_, line_, "clip needs NAME inst=INSTRUMENT [step=ROWS] [vol=0-99]");
        if (clipIndex_.count(w[1]))
            fail(where_, line_, "clip \"" + w[1] + "\" defined twice");
        Clip clip;
        clip.name = w[1];
        clip.line = line_;
        for (auto& [key, value] : keyValues(w, 2, where_, line_)) {
            if (key == "inst") {
                clip.instrument = instrumentIndex(value);
                if (clip.instrument < 0)
                    fail(where_, line_, "unknown instrument \"" + value + "\"");
            } else if (key == "step") {
                if (!parseInt(value, &clip.step) || clip.step < 1 || clip.step > kSongMaxRows)
                    fail(where_, line_, "step must be 1 to 512 rows");
            } else if (key == "vol") {
                int v = 0;
                if (!parseInt(value, &v) || v < 0 || v > 99)
                    fail(where_, line_, "vol must be 0 to 99");
                clip.volume = static_cast<float>(v) / 99.0f;
            } else {
                fail(where_, line_, "unknown clip setting \"" + key + "\"");
            }
        }
        if (clip.instrument < 0)
            fail(where_, line_, "clip needs inst=INSTRUMENT");
        // The size before the push is the index the clip is about to get.
        clipIndex_[clip.name] = static_cast<int>(clips_.size());
        clips_.push_back(clip);
        current_ = static_cast<int>(clips_.size()) - 1;
        block_ = Block::Clip;
    } else if (k == "pattern") {
        int p = 0;
        if (w.size() < 3 || !parseInt(w[1], &p) || p < 0 || p >= kSongOrders)
            fail(where_, line_, "pattern needs NUMBER (0-65) rows=N [from=M] [\"label\"]");
        if (patterns_[p].defined)
            fail(where_, line_, "pattern " + w[1] + " defined twice");
        PatternDef& pat = patterns_[p];
        pat.defined = true;
        pat.line = line_;
        std::vector<std::string> kvWords;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i].front() == '"') {
                // The label takes the rest of the line from its opening quote, so rows= and from=
                // have to stand before it.
                for (size_t j = i; j < w.size(); ++j) pat.label += (j > i ? " " : "") + w[j];
                if (pat.label.size() < 2 || pat.label.back() != '"')
                    fail(where_, line_, "unterminated label");
                pat.label = pat.label.substr(1, pat.label.size() - 2);
                break;
            }
            kvWords.push_back(w[i]);
        }
        for (auto& [key, value] : keyValues(kvWords, 0, where_, line_)) {
            int v = 0;
            if (!parseInt(value, &v))
                fail(where_, line_, "bad number \"" + value + "\"");
            if (key == "rows") {
                if (v < 1 || v > kSongMaxRows)
                    fail(where_, line_, "rows must be 1 to 512");
                pat.rows = v;
            } else if (key == "from") {
                // The source must already be defined because its tracks are copied here and now.
                if (v < 0 || v >= kSongOrders || !patterns_[v].defined)
                    fail(where_, line_, "from= names a pattern not defined above");
                // Only the track sequences are inherited, plus the length below. Automation and
                // the label stay with the source pattern.
                pat.tracks = patterns_[v].tracks;
                pat.hasTrack = patterns_[v].hasTrack;
                // An explicit rows= wins over the inherited length: from sorts before rows in the
                // map, so the copied value is overwritten afterwards.
                if (pat.rows == 0)
                    pat.rows = patterns_[v].rows;
            } else {
                fail(where_, line_, "unknown pattern setting \"" + key + "\"");
            }
        }
        if (pat.rows == 0)
            fail(where_, line_, "pattern needs rows=N");
        current_ = p;
        block_ = Block::Pattern;
    } else if (k == "orders") {
        // A later orders line replaces the earlier list. The same pattern may appear more than
        // once; compile() checks the number of entries.
        song_.orders.clear();
        for (size_t i = 1; i < w.size(); ++i) {
            int p = 0;
            if (!parseInt(w[i], &p) || p < 0 || p >= kSongOrders)
                fail(where_, line_, "bad pattern number \"" + w[i] + "\"");
            song_.orders.push_back(p);
        }
    } else {
        fail(where_, line_, "unknown line \"" + k + "\"");
    }
}

// Feeds the lines to the handlers and compiles once all of them have been read, so checks that
// need the whole song come last.
Song Parser::run() {
    // Sized up front so that a pattern's number is its index and patterns can be defined in any
    // order.
    patterns_.resize(kSongOrders);
    std::istringstream in(text_);
    std::string raw;
    while (std::getline(in, raw)) {
        ++line_;
        // getline leaves the carriage return of a CRLF ending in place; it would otherwise stick
        // to the last word.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        std::vector<std::string> w = splitWords(raw);
        if (w.empty())
            continue;
        // Indentation alone separates body lines from headers. raw[0] exists because at least one
        // word was found.
        bool indented = raw[0] == ' ' || raw[0] == '\t';
        if (indented) {
            if (block_ == Block::Clip)
                clipBody(w);
            else if (block_ == Block::Pattern)
                patternBody(w, raw);
            else
                fail(where_, line_, "indented line outside a clip or pattern");
        } else {
            headerLine(w);
        }
    }
    if (!tempoSeen_)
        fail(where_, line_, "the song has no tempo line");
    compile();
    return std::move(song_);
}

// ---------------------------------------------------------------------------------------------
// 3. Compiling patterns into cells and events
// ---------------------------------------------------------------------------------------------

void Parser::compile() {
    // The filling loop below moves on by the cells it places, so a sequence made only of empty
    // clips would keep it running forever.
    for (const Clip& clip : clips_)
        if (clip.cells.empty())
            fail(where_, clip.line, "clip \"" + clip.name + "\" has no cells");
    // All pattern numbers must be defined, including those that the order list leaves out.
    for (int p = 0; p < kSongOrders; ++p)
        if (!patterns_[p].defined)
            fail(where_, line_, "pattern " + std::to_string(p) + " is missing");
    // Without an orders line the patterns play once each, in the order of their numbers.
    if (song_.orders.empty())
        for (int k = 0; k < kSongOrders; ++k) song_.orders.push_back(k);
    if (static_cast<int>(song_.orders.size()) != kSongOrders)
        fail(where_, line_, "the order list needs 66 entries");

    song_.patternRows.resize(kSongOrders);
    song_.patternLabels.resize(kSongOrders);
    song_.cells.assign(kSongOrders, {});
    // Zero in a cell means that no note starts there.
    for (auto& pat : song_.cells)
        for (auto& track : pat) track.fill(0);

    // Cells of each pattern, expanded from its track sequences.
    std::vector<std::array<std::vector<const Cell*>, kSongTracks>> expanded(kSongOrders);
    // Cells do not know their instrument, so a second grid of the same shape keeps the index taken
    // from the clip. The first grid holds pointers into clips_, which is no longer modified at
    // this stage.
    std::vector<std::array<std::vector<int>, kSongTracks>> expandedInst(kSongOrders);
    for (int p = 0; p < kSongOrders; ++p) {
        const PatternDef& pat = patterns_[p];
        song_.patternRows[p] = pat.rows;
        song_.patternLabels[p] = pat.label;
        for (int t = 0; t < kSongTracks; ++t) {
            auto& cells = expanded[p][t];
            auto& insts = expandedInst[p][t];
            cells.assign(pat.rows, nullptr);
            insts.assign(pat.rows, -1);
            const TrackLine& tl = pat.tracks[t];
            if (!pat.hasTrack[t] || tl.items.empty())
                continue;
            int row = 0;
            // The sequence starts over until the pattern is full and is cut off at its end. One
            // 16-row clip in a 64-row pattern plays four times; in a 40-row pattern its third pass
            // stops after 8 rows.
            while (row < pat.rows) {
                for (const SeqItem& item : tl.items) {
                    if (row >= pat.rows)
                        break;
                    if (item.clip < 0) {
                        // A rest may jump past the end of the pattern; the test at the top of the
                        // loop then stops the sequence.
                        row += item.rows;
                        continue;
                    }
                    const Clip& clip = clips_[item.clip];
                    for (const Cell& cell : clip.cells) {
                        if (row >= pat.rows)
                            break;
                        // Off cells are placed too, because the length calculation below has to
                        // see them. Empty rows stay null.
                        if (cell.type != Cell::Empty) {
                            cells[row] = &cell;
                            insts[row] = clip.instrument;
                        }
                        ++row;
                    }
                }
            }
        }
    }

    // Absolute row at which the current order starts; events and automation tables count rows from
    // the start of the song.
    int32_t base = 0;
    for (int k = 0; k < kSongOrders; ++k) {
        int p = song_.orders[k];
        int rows = song_.patternRows[p];
        for (int t = 0; t < kSongTracks; ++t) {
            const auto& cells = expanded[p][t];
            for (int r = 0; r < rows; ++r) {
                const Cell* cell = cells[r];
                // An Off cell creates no event; it only ends the note before it.
                if (!cell || cell->type != Cell::Hit)
                    continue;
                const Instrument& inst = song_.instruments[expandedInst[p][t][r]];
                // The cell stores the instrument's number while the event stores its index.
                // Numbers start at 1, which leaves 0 free for an empty cell. A pattern played by
                // several orders writes the same cells again but adds new events each time.
                song_.cells[p][t][r] = static_cast<uint8_t>(inst.number);
                NoteEvent ev;
                ev.row = base + r;
                ev.track = t;
                ev.instrument = expandedInst[p][t][r];
                ev.notes = cell->notes;
                if (ev.notes.empty())
                    ev.notes.push_back(inst.params[kNote]);
                ev.volume = cell->volume;
                // A note lasts until the next Hit or Off on its track, or to the end of the
                // pattern; it does not reach into the next order. A hit on row 4 followed by an
                // Off on row 12 gets 8 rows.
                int end = r + 1;
                while (end < rows && !cells[end]) ++end;
                ev.lengthRows = end - r;
                song_.events.push_back(ev);
            }
        }
        base += rows;
    }
    // Events were added order by order and track by track, so their rows are mixed within each
    // order. The stable sort puts them in time order and leaves events on the same row in track
    // order.
    std::stable_sort(song_.events.begin(), song_.events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.row < b.row; });

    // -----------------------------------------------------------------------------------------
    // 4. Automation tables: values hold until changed; a ramp runs across its pattern.
    // -----------------------------------------------------------------------------------------
    int32_t total = song_.totalRows();
    // An empty table means that the parameter is not automated, and paramAt() then returns the
    // instrument's own value.
    song_.automation.assign(song_.instruments.size(), {});
    std::vector<std::array<float, kParamCount>> current(song_.instruments.size());
    for (size_t i = 0; i < song_.instruments.size(); ++i) current[i] = song_.instruments[i].params;
    base = 0;
    // Walking the orders in playing order matters: each line fills its value to the end of the
    // song, and later orders overwrite their part of it.
    for (int k = 0; k < kSongOrders; ++k) {
        const PatternDef& pat = patterns_[song_.orders[k]];
        int rows = pat.rows;
        for (const AutoLine& a : pat.autos) {
            bool master = a.instrument == kMasterAuto;
            auto& table =
                master ? song_.masterGainAutomation : song_.automation[a.instrument][a.param];
            // The table is created by the first line that touches the parameter and filled with
            // the base value, so the rows before that line keep it.
            if (table.empty())
                table.assign(total, master ? song_.masterGain
                                           : song_.instruments[a.instrument].params[a.param]);
            for (int r = 0; r < rows; ++r) {
                // Dividing by rows rather than rows - 1 means that the target is reached on the
                // first row after the pattern. A ramp from 0 to 1 over 4 rows gives 0, 0.25, 0.5
                // and 0.75, and the next row holds 1.
                float f = a.ramp ? static_cast<float>(r) / static_cast<float>(rows) : 0.0f;
                // The exponential form multiplies by a constant ratio for each row: 100 to 1600
                // over 4 rows gives 100, 200, 400, 800.
                float v = a.exponential ? a.from * std::pow(a.to / a.from, f)
                                        : a.from + (a.to - a.from) * f;
                if (!a.ramp)
                    v = a.from;
                table[base + r] = v;
            }
            float last = a.to;
            // Carries the end value through the remaining rows, which is what makes a value hold
            // in later patterns that do not mention the parameter.
            for (int32_t r = base + rows; r < total; ++r) table[r] = last;
            if (!master)
                current[a.instrument][a.param] = last;
        }
        base += rows;
    }
}

}  // namespace

const char* paramName(int param) {
    return param >= 0 && param < kParamCount ? kParamNames[param] : "?";
}

// The match is exact and case-sensitive; the parser turns -1 into an error that names the unknown
// parameter.
int paramByName(const std::string& name) {
    for (int i = 0; i < kParamCount; ++i)
        if (name == kParamNames[i])
            return i;
    return -1;
}

const char* kindName(Kind kind) {
    for (const KindInfo& ki : kKinds)
        if (ki.kind == kind)
            return ki.name;
    return "?";
}

// Counts rows in playing order, so a pattern used by two orders counts twice.
int32_t Song::totalRows() const {
    int32_t total = 0;
    for (int32_t p : orders) total += patternRows[p];
    return total;
}

// An order past the end gives the total length instead of failing, so the order after the last one
// can serve as the end of a span.
int32_t Song::orderStartRow(int order) const {
    int32_t total = 0;
    for (int k = 0; k < order && k < static_cast<int>(orders.size()); ++k)
        total += patternRows[orders[k]];
    return total;
}

// Takes the instrument's index, not its number, and a row counted from the start of the song.
float Song::paramAt(int instrument, int param, int32_t row) const {
    const std::vector<float>& table = automation[instrument][param];
    if (table.empty())
        return instruments[instrument].params[param];
    // Rows outside the song use the nearest end of the table, so a row past the last one keeps the
    // final value.
    row = std::clamp<int32_t>(row, 0, static_cast<int32_t>(table.size()) - 1);
    return table[row];
}

// Follows the same rule as paramAt(): the fixed gain when nothing automates it, otherwise the
// table with the row held inside its range.
float Song::masterGainAt(int32_t row) const {
    if (masterGainAutomation.empty())
        return masterGain;
    row = std::clamp<int32_t>(row, 0, static_cast<int32_t>(masterGainAutomation.size()) - 1);
    return masterGainAutomation[row];
}

// Leads from the number stored in a cell back to the index that paramAt() and the events use.
int Song::instrumentByNumber(int number) const {
    for (size_t i = 0; i < instruments.size(); ++i)
        if (instruments[i].number == number)
            return static_cast<int>(i);
    return -1;
}

// The source name serves only as the prefix of error messages.
Song parseSong(const std::string& text, const std::string& sourceName) {
    return Parser(text, sourceName).run();
}

Song loadShowSong(const std::string& assetsDir) {
    std::string path = assetsDir + "/song/lumenvale.song";
    // Binary mode hands the bytes over unchanged; run() deals with carriage returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SongError("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return parseSong(ss.str(), path);
}

}  // namespace song
