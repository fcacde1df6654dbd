// Measurements of the rendered mix that the mixing rules are written in: loudness per span of
// orders, stereo width, the low band's share of the off-beats, and the ending's envelope. Used
// by "song-wav" to print a mix report and by the song's content test to hold the rules.
#pragma once

#include <cstddef>
#include <vector>

#include "song/song.h"

namespace song {

// A run of orders [firstOrder, lastOrder] treated as one section of the mix.
struct Section {
    const char* name;
    int firstOrder;
    int lastOrder;
};

// The show song's sections: the intro, the grooves, the dips and breaks, the fills and risers
// with the section each leads into, and the drop.
const std::vector<Section>& grooveSections();
const Section& dropSection();
struct Fill {
    int order;      // the fill or riser
    int intoOrder;  // the first order of the section it leads into
};
const std::vector<Fill>& fills();
// The groove section or the drop that starts at `order` (the drop when none does).
const Section& sectionStartingAt(int order);

// Frames [from, to) of the orders [firstOrder, lastOrder] at `rate`.
struct Span {
    size_t from = 0, to = 0;
};
Span orderSpan(const Song& song, int firstOrder, int lastOrder, double rate);

// Integrated loudness (LUFS) of a span of interleaved stereo audio.
double spanLoudness(const std::vector<float>& x, Span s, int rate);
// Loudness of the side signal (L - R) / 2 minus that of the mid (L + R) / 2, in LU: 0 is as
// wide as it is centred, -inf mono.
double sideMinusMidLu(const std::vector<float>& x, Span s, int rate);
// RMS level (dBFS) of the mono mix band-passed to [loHz, hiHz] (fourth-order edges).
double bandLevelDb(const std::vector<float>& x, Span s, int rate, double loHz, double hiHz);
// The low mids (110-300 Hz) against the presence band (2-6 kHz) of the mono mix, in dB: how
// much the boxy band outweighs the one that carries the hats' and claps' detail.
double lowMidOverPresenceDb(const std::vector<float>& x, Span s, int rate);
// The band [loHz, hiHz] of the mono mix in the off-beat half of every beat (from the eighth
// note to the next beat) against the on-beat half, in dB, over a span of orders.
double offBeatMinusOnBeatDb(const std::vector<float>& x, const Song& song, int firstOrder,
                            int lastOrder, int rate, double loHz, double hiHz);
// RMS level (dBFS) of consecutive windows of `windowSeconds` over the last `seconds`.
std::vector<double> endingEnvelopeDb(const std::vector<float>& x, int rate, double seconds,
                                     double windowSeconds);

}  // namespace song
