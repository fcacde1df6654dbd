/*
 * Turns spans of orders into frame ranges and measures the interleaved stereo samples inside them.
 * orderSpan converts orders to frames, and the measures that take a span clamp its end to the
 * audio before reading. Loudness figures go through integratedLoudness, while band figures run the
 * mono mix through a chain of Biquad sections and average the squares. The section and fill tables
 * hold order numbers only, so they mean something just for a song arranged to match them.
 */
#include "song/mix_measure.h"

#include <algorithm>
#include <cmath>

#include "song/loudness.h"

namespace song {

namespace {

// RBJ second-order Butterworth sections; two in a row give the fourth-order band edges.
Biquad butterworth(double hz, int rate, bool highPass) {
    // With Q = 1/sqrt(2), the usual sin(w) / (2Q) becomes sin(w) / sqrt(2). Dividing each
    // coefficient by a0 lets Biquad::run work without one. Each section is 3 dB down at hz, so two
    // in a row are 6 dB down there.
    const double w = 2.0 * M_PI * hz / rate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    Biquad q;
    if (highPass) {
        q.b0 = (1.0 + cw) / 2.0 / a0;
        q.b1 = -(1.0 + cw) / a0;
    } else {
        q.b0 = (1.0 - cw) / 2.0 / a0;
        q.b1 = (1.0 - cw) / a0;
    }
    q.b2 = q.b0;
    q.a1 = -2.0 * cw / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

// The mono mix of [from, to) band-passed to [loHz, hiHz].
std::vector<double> band(const std::vector<float>& x, Span s, int rate, double loHz, double hiHz) {
    // The sections start from zero state at the span's first frame, so nothing before the span
    // leaks into the measurement.
    Biquad f[4] = {butterworth(loHz, rate, true), butterworth(loHz, rate, true),
                   butterworth(hiHz, rate, false), butterworth(hiHz, rate, false)};
    std::vector<double> out(s.to - s.from);
    for (size_t i = s.from; i < s.to; ++i) {
        double v = 0.5 * (x[2 * i] + x[2 * i + 1]);
        for (Biquad& q : f) v = q.run(v);
        out[i - s.from] = v;
    }
    return out;
}

// The floors keep the logarithm finite: zero energy reads -200 dB, and an empty span divides by 1
// instead of 0.
double toDb(double energy, double count) {
    return 10.0 * std::log10(std::max(energy / std::max(count, 1.0), 1e-20));
}

}  // namespace

const std::vector<Section>& grooveSections() {
    // Orders are inclusive at both ends. The order just before each section is its entry in
    // fills(), such as 16 before "drill" at 17.
    static const std::vector<Section> s = {{"city", 4, 15},
                                           {"drill", 17, 23},
                                           {"tunnel", 30, 36},
                                           {"interchange", 38, 41},
                                           {"interchange up", 46, 49}};
    return s;
}

const Section& dropSection() {
    static const Section s = {"drop", 53, 64};
    return s;
}

const std::vector<Fill>& fills() {
    // Each riser or roll against the groove it announces (the build-up at 52 against the drop).
    static const std::vector<Fill> f = {{3, 4}, {16, 17}, {29, 30}, {37, 38}, {45, 46}, {52, 53}};
    return f;
}

const Section& sectionStartingAt(int order) {
    for (const Section& s : grooveSections())
        if (s.firstOrder == order)
            return s;
    // The fill at 52 leads into order 53, which no groove section starts at, so it reaches the
    // drop through this fallback.
    return dropSection();
}

Span orderSpan(const Song& song, int firstOrder, int lastOrder, double rate) {
    auto frame = [&](int order) {
        return static_cast<size_t>(
            std::llround(song.orderStartRow(order) * song.rowSeconds() * rate));
    };
    // The end is the start of the order after the last one, so neighbouring spans share a boundary
    // frame value without gap or overlap.
    return {frame(firstOrder), frame(lastOrder + 1)};
}

double spanLoudness(const std::vector<float>& x, Span s, int rate) {
    s.to = std::min(s.to, x.size() / 2);
    return integratedLoudness(x.data() + 2 * s.from, s.to - s.from, rate);
}

double sideMinusMidLu(const std::vector<float>& x, Span s, int rate) {
    s.to = std::min(s.to, x.size() / 2);
    // Mid and side are each written to both channels because the loudness meter takes stereo; the
    // doubling raises both equally and cancels in the difference.
    std::vector<float> mid(2 * (s.to - s.from)), side(mid.size());
    for (size_t i = s.from; i < s.to; ++i) {
        float m = 0.5f * (x[2 * i] + x[2 * i + 1]), d = 0.5f * (x[2 * i] - x[2 * i + 1]);
        size_t j = 2 * (i - s.from);
        mid[j] = mid[j + 1] = m;
        side[j] = side[j + 1] = d;
    }
    // A silent side measures -70, so mono audio whose mid is at -12 gives -58.
    return integratedLoudness(side, rate) - integratedLoudness(mid, rate);
}

double bandLevelDb(const std::vector<float>& x, Span s, int rate, double loHz, double hiHz) {
    s.to = std::min(s.to, x.size() / 2);
    std::vector<double> b = band(x, s, rate, loHz, hiHz);
    double e = 0.0;
    for (double v : b) e += v * v;
    return toDb(e, static_cast<double>(b.size()));
}

double lowMidOverPresenceDb(const std::vector<float>& x, Span s, int rate) {
    return bandLevelDb(x, s, rate, 110.0, 300.0) - bandLevelDb(x, s, rate, 2000.0, 6000.0);
}

double offBeatMinusOnBeatDb(const std::vector<float>& x, const Song& song, int firstOrder,
                            int lastOrder, int rate, double loHz, double hiHz) {
    Span s = orderSpan(song, firstOrder, lastOrder, rate);
    s.to = std::min(s.to, x.size() / 2);
    std::vector<double> b = band(x, s, rate, loHz, hiHz);
    // The beat length stays fractional so that rounding does not drift over a long span. Phase
    // counts from the span's first frame, which therefore has to fall on a beat. With a beat of
    // 20671.875 frames, frames 0 to 10335 are on-beat.
    const double beat = song.rowsPerBeat * song.rowSeconds() * rate;
    double on = 0.0, off = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double phase = std::fmod(static_cast<double>(i), beat) / beat;
        (phase < 0.5 ? on : off) += b[i] * b[i];
    }
    // Both halves cover about the same number of frames, so the sums are compared without dividing
    // by a count. Two silent halves give 0 dB.
    return 10.0 * std::log10(std::max(off, 1e-20) / std::max(on, 1e-20));
}

std::vector<double> endingEnvelopeDb(const std::vector<float>& x, int rate, double seconds,
                                     double windowSeconds) {
    const size_t frames = x.size() / 2;
    const size_t window = static_cast<size_t>(windowSeconds * rate);
    const size_t count = static_cast<size_t>(std::llround(seconds / windowSeconds));
    std::vector<double> env;
    // An empty result means that the window is shorter than one frame or the audio is shorter than
    // the stretch asked for.
    if (window == 0 || count * window > frames)
        return env;
    for (size_t w = 0; w < count; ++w) {
        // Windows are counted back from the end, so the last one finishes on the final frame. Four
        // windows of 24000 frames start 96000 frames before the end.
        size_t from = frames - (count - w) * window;
        double e = 0.0;
        for (size_t i = from; i < from + window; ++i)
            e += 0.5 * (x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1]);
        env.push_back(toDb(e, static_cast<double>(window)));
    }
    return env;
}

}  // namespace song
