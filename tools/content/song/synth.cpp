// The synthesizer (see synth.h).
//
// Sections: 1 voices, one struct per instrument kind; 2 send effects (delay, reverb);
// 3 the render loop (events, side-chain, mixing); 4 the master limiter.
#pragma GCC optimize("O2")
#include "song/synth.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "song/dsp.h"

namespace song {

namespace {

using namespace dsp;

// Turns a song's note events into an interleaved stereo mix, block by block. renderSong sorts the
// events by start frame, makes a voice for each, and lets the voices add themselves to their
// instrument's bus; the buses are ducked by the kicks, summed and tapped for the delay and reverb.
// The returns join the mix ahead of width, equalisation and clipping, and after the last block the
// end is faded and limit runs over the whole buffer. Voices, filters and delay lines carry state
// between blocks, so blocks must run in order and without gaps.
constexpr int kBlock = 64;  // frames per control block
constexpr float kFs = static_cast<float>(kSampleRate);
constexpr float kInvFs = 1.0f / kFs;

// Per-block control values of an instrument (automatable, continuous).
struct Ctrl {
    float cutoff = 1000.0f;
    float reso = 0.0f;
};

// Per-sample decay coefficient reaching 1/e after `seconds`.
float decayCoef(float seconds) {
    // Zero or negative times give 0, which ends an envelope after one frame. At 44.1 kHz, 0.001 s
    // is 44.1 frames and gives about 0.978 per frame. Seven such times leave e^-7, about 0.0009,
    // which is why many voices below end after seven decays.
    return seconds <= 0.0f ? 0.0f : std::exp(-kInvFs / seconds);
}

// Analogue-style ADSR: attack overshoots towards 1.2 and stops at 1, decay and release are
// exponential; the gate closes at `gateFrames`.
struct Adsr {
    float level = 0.0f;
    float attackInc = 1.0f, decayK = 0.0f, releaseK = 0.0f, sustain = 1.0f;
    int64_t gateFrames = 0;
    int stage = 0;  // 0 attack, 1 decay/sustain, 2 release
    // Attacks of 0.5 ms or less reach full level on the first frame; longer ones are a straight
    // ramp, so 10 ms adds 1/441 per frame. Decay and release have floors of 1 and 2 ms, which
    // keeps a zero setting from cutting the sound in a single frame.
    void init(float attack, float decay, float sus, float release, int64_t gate) {
        attackInc = attack <= 0.0005f ? 1.0f : kInvFs / attack;
        decayK = decayCoef(std::max(decay, 0.001f));
        releaseK = decayCoef(std::max(release, 0.002f));
        sustain = sus;
        gateFrames = gate;
    }
    LV_SYNTH_HOT float next(int64_t pos) {
        // The gate is tested before the stage runs, so a note released during its attack falls
        // from the level it has reached, without a jump.
        if (stage < 2 && pos >= gateFrames)
            stage = 2;
        if (stage == 0) {
            level += attackInc;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = 1;
            }
        } else if (stage == 1) {
            // Only the distance to the sustain level shrinks, so the level settles there and stays
            // until the gate closes.
            level = sustain + (level - sustain) * decayK;
        } else {
            level *= releaseK;
        }
        return level;
    }
    // The stage test matters because the level is also tiny at the start of the attack. With a
    // positive sustain the voice has to wait for its gate; with none it may end during the decay.
    bool finished() const {
        return (stage == 2 || (stage == 1 && sustain <= 0.0f)) && level < 1e-3f;
    }
};

// ---------------------------------------------------------------------------------------------
// 1. Voices
// ---------------------------------------------------------------------------------------------

struct Voice {
    int instrument = 0;
    int64_t start = 0;  // first frame
    // Counted from the voice's own first frame and not from the song's start, so envelopes and
    // gates compare against it directly.
    int64_t pos = 0;    // frames rendered so far
    // Set by render and read by renderSong after the block, which then destroys the voice.
    bool done = false;
    virtual ~Voice() = default;
    // Adds n frames into the bus from `offset` on.
    virtual void render(float* l, float* r, int offset, int n, const Ctrl& c) = 0;
    // A new hit on the same track cuts this one short (hats), with a few ms of fade.
    virtual void choke() {}
};

// The settings of one note, read once at its row. The notes list must not be empty, since several
// voices read its first entry. The meaning of a slot in p depends on the voice: kEnv is a start
// frequency in hertz for the kick but a number of octaves for the subtractive voice.
struct NoteParams {
    std::array<float, kParamCount> p{};
    std::vector<float> notes;
    float volume = 1.0f;
    int64_t gate = 0;  // frames the note is held
    uint32_t seed = 1;
};

// A sine whose pitch drops exponentially from fStart to fEnd, clipped for weight, with a very
// short noise click on top. Body, pitch and click each have their own decay, and the same signal
// goes to both sides.
struct KickVoice : Voice {
    float phase = 0.0f, fEnd, fStart, pitchEnv = 1.0f, pitchK, amp = 1.0f, ampK, drive, norm, vol;
    float click = 1.0f, clickK, attackInc;
    int holdFrames, endFrames;
    Noise noise;
    explicit KickVoice(const NoteParams& n) : noise(n.seed) {
        fEnd = midiToHz(n.notes[0]);
        // The start pitch is raised to the end pitch if it is set lower, so the kick can fall or
        // stay level but not sweep upwards.
        fStart = std::max(n.p[kEnv], fEnd);
        pitchK = decayCoef(n.p[kTone]);
        ampK = decayCoef(n.p[kDecay]);
        // The norm divides by the clipped drive, so a body of full amplitude comes out at 1
        // whatever the drive is. The floor of 0.05 keeps that divisor away from a drive of zero.
        drive = std::max(n.p[kDrive], 0.05f);
        norm = 1.0f / softClip(drive);
        vol = n.volume;
        clickK = decayCoef(0.0012f);
        attackInc = n.p[kAttack] <= 0.0f ? 1.0f : kInvFs / n.p[kAttack];
        // The body stays at full level for 25 ms, 1102 frames, before its decay starts; the end is
        // therefore counted from the hold and not from the first frame.
        holdFrames = static_cast<int>(0.025f * kFs);
        endFrames = holdFrames + static_cast<int>(7.0f * n.p[kDecay] * kFs);
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float f = fEnd + (fStart - fEnd) * pitchEnv;
            pitchEnv *= pitchK;
            // Counting from pos + 1 lets an attack of zero reach full level on the very first
            // frame.
            float a = std::min(1.0f, static_cast<float>(pos + 1) * attackInc);
            if (pos > holdFrames)
                amp *= ampK;
            float body = std::sin(kTwoPi * phase) * amp * a;
            // The phase advances after the sine is taken, so the body starts from zero and adds no
            // step of its own. Summing the phase keeps the wave continuous while the pitch falls;
            // it is kept in cycles and wrapped at 1.
            phase += f * kInvFs;
            if (phase >= 1.0f)
                phase -= 1.0f;
            // The click is added after the clipper, so the drive does not change its level.
            float s = softClip(drive * body) * norm + noise.next() * click * 0.12f * a;
            click *= clickK;
            s *= vol;
            l[i] += s;
            r[i] += s;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// Three short noise bursts, one spacing apart, followed by a longer tail. Both sides share one
// envelope, and each side filters its own noise.
struct ClapVoice : Voice {
    Svf band, air, bandR, airR;
    Noise noise, noiseR;
    float spacing, tailK, tail = 1.0f, vol, drive;
    int endFrames;
    explicit ClapVoice(const NoteParams& n) : noise(n.seed), noiseR(n.seed * 29u + 11u) {
        band.set(n.p[kCutoff], n.p[kReso], kFs);
        air.set(n.p[kCutoff] * 3.5f, 0.0f, kFs);
        // The right filters are copied while both are still fresh, which gives them the same
        // tuning and a state of their own from then on.
        bandR = band;
        airR = air;
        spacing = std::max(n.p[kTone], 0.002f);
        tailK = decayCoef(n.p[kDecay]);
        vol = n.volume;
        drive = n.p[kDrive];
        // The tail starts after three spacings and gets seven decay times: a spacing of 0.01 s and
        // a decay of 0.1 s make 0.73 s.
        endFrames = static_cast<int>((3.0f * spacing + 7.0f * n.p[kDecay]) * kFs);
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float t = static_cast<float>(pos) * kInvFs;
            float env = 0.0f;
            for (int k = 0; k < 3; ++k) {
                float tk = t - spacing * static_cast<float>(k);
                // A burst's window closes when the next one opens, so at most one of the three
                // sounds at a time. The factor of 3000 fades each in over a third of a
                // millisecond.
                if (tk >= 0.0f && tk < spacing)
                    env += std::exp(-tk / 0.0022f) * std::min(1.0f, tk * 3000.0f);
            }
            if (t >= 3.0f * spacing) {
                // The tail takes the place of a fourth burst. Its level starts to fall only here,
                // so it begins at full strength whatever the spacing is.
                env += tail * std::min(1.0f, (t - 3.0f * spacing) * 3000.0f);
                tail *= tailK;
            }
            // The bursts are nearly one sound in the middle; the tail is a small room around it,
            // its right side mostly decorrelated from the left.
            float x = noise.next();
            float nr = noiseR.next();
            // The squares of each pair of weights add up to about 1 (0.64 + 0.36, and 0.09 +
            // 0.91), so the right side keeps the noise power of the left while its likeness to it
            // drops from 0.8 to 0.3.
            float y = t >= 3.0f * spacing ? 0.3f * x + 0.954f * nr : 0.8f * x + 0.6f * nr;
            float v = (band.band(x) * 2.2f + air.high(x) * 0.25f) * env;
            float w = (bandR.band(y) * 2.2f + airR.high(y) * 0.25f) * env;
            if (drive > 0.0f) {
                v = softClip(v * (1.0f + drive)) / (1.0f + 0.5f * drive);
                w = softClip(w * (1.0f + drive)) / (1.0f + 0.5f * drive);
            }
            l[i] += v * vol;
            r[i] += w * vol;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// 808-style metal: six detuned squares; closed and open hats and the crash share it.
struct Metal {
    Osc osc[6];
    float inc[6];
    // The scale moves all six squares together, so their ratios stay. The table is used in plain
    // hertz: 205.3 at scale 1 is about 0.00466 cycles per frame. Spaced start phases keep the
    // squares from all beginning at the same point of their cycle.
    void init(float scale) {
        static const float kHz[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
        for (int k = 0; k < 6; ++k) {
            inc[k] = kHz[k] * scale * kInvFs;
            osc[k].phase = 0.13f * static_cast<float>(k);
        }
    }
    LV_SYNTH_HOT float next() {
        float v = 0.0f;
        for (int k = 0; k < 6; ++k) v += osc[k].square(inc[k]);
        return v * (1.0f / 6.0f);
    }
};

// A hat is metal and noise through two high-pass filters in series, under one decay. Closed and
// open hats differ only in their settings, and a choke shortens the decay of one that is already
// sounding.
struct HatVoice : Voice {
    Metal metal;
    Noise noise, noiseR;
    Svf hp, hp2, hpR, hp2R;
    float env = 1.0f, k, mix, vol;
    int endFrames;
    explicit HatVoice(const NoteParams& n) : noise(n.seed), noiseR(n.seed * 23u + 5u) {
        // Each note step shifts the metal by 2 % of its base tuning and not by a semitone: note 60
        // gives 1.0 and note 72 gives 1.24.
        metal.init(1.0f + 0.02f * (n.notes[0] - 60.0f));
        hp.set(n.p[kCutoff], n.p[kReso], kFs);
        hp2.set(n.p[kCutoff] * 0.8f, 0.0f, kFs);
        hpR = hp;
        hp2R = hp2;
        k = decayCoef(n.p[kDecay]);
        // The tone setting is halved, so the metal's share reaches at most 0.5 and the noise keeps
        // at least the other half.
        mix = std::clamp(n.p[kTone], 0.0f, 1.0f) * 0.5f;
        vol = n.volume;
        endFrames = static_cast<int>(7.0f * n.p[kDecay] * kFs) + 64;
    }
    void choke() override {
        // Only the decay rate changes, not the current level, so the cut is free of a step; the
        // minimum leaves a hat alone that already decays faster. The end moves to 30 ms from now,
        // ten of the new decay times. renderSong chokes before the block is rendered, so the fade
        // begins at the block's start, up to 63 frames ahead of the new hit.
        k = std::min(k, decayCoef(0.003f));
        endFrames = std::min<int>(endFrames, static_cast<int>(pos) + static_cast<int>(0.03f * kFs));
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float a = std::min(1.0f, static_cast<float>(pos) * (1.0f / 12.0f));
            // The metal is one point; the noise around it is half decorrelated between the
            // sides, which keeps the hats from sitting on a single spot.
            float m = metal.next() * mix, nl = noise.next();
            // The weights square to 0.25 and 0.75, so the right noise is as strong as the left.
            float nr = 0.5f * nl + 0.866f * noiseR.next();
            float g = env * a * vol;
            l[i] += hp2.high(hp.high(m + nl * (1.0f - mix))) * g;
            r[i] += hp2R.high(hpR.high(m + nr * (1.0f - mix))) * g;
            env *= k;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// Two sines at an uneven ratio of 1.47 make the body, and a 4 ms burst of filtered noise makes the
// stick.
struct RimVoice : Voice {
    Osc a, b;
    Svf bp;
    Noise noise;
    float incA, incB, env = 1.0f, k, clickEnv = 1.0f, clickK, noiseAmt, vol;
    int endFrames;
    explicit RimVoice(const NoteParams& n) : noise(n.seed) {
        // The cutoff setting serves as the pitch at note 60, and the note transposes it: note 72
        // doubles it. The noise band follows, an octave above the body.
        float f = n.p[kCutoff] * std::exp2((n.notes[0] - 60.0f) / 12.0f);
        incA = f * kInvFs;
        incB = f * 1.47f * kInvFs;
        bp.set(f * 2.0f, n.p[kReso], kFs);
        k = decayCoef(n.p[kDecay]);
        clickK = decayCoef(0.004f);
        noiseAmt = n.p[kTone];
        vol = n.volume;
        endFrames = static_cast<int>(7.0f * n.p[kDecay] * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float att = std::min(1.0f, static_cast<float>(pos) * (1.0f / 8.0f));
            float v = (a.sine(incA) + 0.6f * b.sine(incB)) * env * 0.6f;
            v += bp.band(noise.next()) * clickEnv * noiseAmt * 3.0f;
            env *= k;
            clickEnv *= clickK;
            v *= att * vol;
            l[i] += v;
            r[i] += v;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// A sine that starts sharp and settles to its note, with a short slap of filtered noise.
struct CongaVoice : Voice {
    Osc osc;
    Noise noise;
    Svf bp;
    float f0, bend, bendEnv = 1.0f, bendK, env = 1.0f, k, slap, slapEnv = 1.0f, slapK, vol;
    int endFrames;
    explicit CongaVoice(const NoteParams& n) : noise(n.seed) {
        f0 = midiToHz(n.notes[0]);
        bend = n.p[kEnv];
        bendK = decayCoef(0.012f);
        k = decayCoef(n.p[kDecay]);
        slap = n.p[kTone];
        slapK = decayCoef(0.006f);
        bp.set(f0 * 6.0f, 0.3f, kFs);
        vol = n.volume;
        endFrames = static_cast<int>(7.0f * n.p[kDecay] * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float att = std::min(1.0f, static_cast<float>(pos) * (1.0f / 16.0f));
            // The bend is relative to the note: 0.5 starts at one and a half times the pitch, and
            // most of that is gone after some 25 ms, two of its decay times.
            float f = f0 * (1.0f + bend * bendEnv);
            bendEnv *= bendK;
            float v = osc.sine(f * kInvFs) * env + bp.band(noise.next()) * slap * slapEnv * 2.0f;
            env *= k;
            slapEnv *= slapK;
            v *= att * vol;
            l[i] += v;
            r[i] += v;
        }
        if (pos >= endFrames)
            done = true;
    }
};

struct ShakerVoice : Voice {
    Noise noise, noiseR;
    Svf bp, bpR;
    float env = 0.0f, attackInc, k, vol;
    bool rising = true;
    int endFrames;
    explicit ShakerVoice(const NoteParams& n) : noise(n.seed), noiseR(n.seed * 19u + 3u) {
        bp.set(n.p[kCutoff], n.p[kReso], kFs);
        bpR = bp;
        // The floor of 1 ms avoids a division by zero. The end below uses the unfloored attack;
        // with an attack of zero the 44 frames of that ramp still fit in the 64 spare ones.
        attackInc = kInvFs / std::max(n.p[kAttack], 0.001f);
        k = decayCoef(n.p[kDecay]);
        vol = n.volume;
        endFrames = static_cast<int>((n.p[kAttack] + 7.0f * n.p[kDecay]) * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            // The switch from rise to fall happens once, at the exact peak of 1, so a longer
            // attack delays the decay instead of overlapping it.
            if (rising) {
                env += attackInc;
                if (env >= 1.0f) {
                    env = 1.0f;
                    rising = false;
                }
            } else {
                env *= k;
            }
            // Grains rattle on both sides at once: the two sides' noise is half decorrelated.
            float nl = noise.next(), nr = 0.5f * nl + 0.866f * noiseR.next();
            float g = env * 1.5f * vol;
            l[i] += bp.band(nl) * g;
            r[i] += bpR.band(nr) * g;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// Subtractive voices: detuned saws (one set per chord note) through a 4-pole low-pass with a
// filter envelope; bass, stabs, pads, lead and the intro drone are settings of this one voice.
struct SubtractiveVoice : Voice {
    // The saws of one chord note. Each has its own phase and step, so they drift against each
    // other for as long as the note lasts.
    struct Osc3 {
        Osc o[3];
        float inc[3];
    };
    std::vector<Osc3> oscs;
    int unison;  // saws per note (1..3)
    float spreadL[3], spreadR[3];
    Osc sub;
    float subInc = 0.0f, subAmt = 0.0f, squareAmt = 0.0f;
    Svf lpL1, lpL2, lpR1, lpR2, hpL, hpR, hp2L, hp2R;
    bool fourPoleHp = false;
    Adsr amp;
    float fenv = 1.0f, fenvK, envOct, drive, driveNorm, vol, gain;
    float vibrato = 0.0f, lfoPhase = 0.0f, lfoInc = 0.0f, lfoDepth = 0.0f;
    bool stereo;
    Kind kind;
    Noise noise;
    float windAmt = 0.0f;
    Svf windBp;
    int64_t maxFrames;

    SubtractiveVoice(const NoteParams& n, Kind k) : kind(k), noise(n.seed) {
        unison = (k == Kind::Pad || k == Kind::Drone) ? 3 : 2;
        // Of the kinds makeVoice sends here, only the bass is mono; render then filters one side
        // and copies it to the other.
        stereo = k == Kind::Pad || k == Kind::Drone || k == Kind::Stab || k == Kind::Lead;
        float det = n.p[kDetune] / 1200.0f;
        // The bass's saws sound an octave above its note and its sub sine at the note: its
        // weight sits at 90-150 Hz, above the kick's band, instead of in a bright saw's upper
        // harmonics.
        const float sawOctave = k == Kind::Bass ? 2.0f : 1.0f;
        for (float note : n.notes) {
            Osc3 o;
            float f = midiToHz(note) * sawOctave;
            for (int u = 0; u < unison; ++u) {
                // The value is in octaves, since det was divided by 1200. With a detune of 12, two
                // saws sit at -6 and +6 cents and three at -12, 0 and +12.
                float cents = unison == 3 ? (u - 1) * det : (u == 0 ? -0.5f : 0.5f) * det;
                o.inc[u] = f * std::exp2(cents) * kInvFs;
                // Start phases are spread by seed, saw and chord note, so the saws do not begin in
                // step; they follow from the seed alone, which makes a second render identical.
                o.o[u].phase =
                    static_cast<float>((n.seed * 7919u + u * 3331u + oscs.size() * 1237u) % 1000u) /
                    1000.0f;
            }
            oscs.push_back(o);
        }
        for (int u = 0; u < 3; ++u) {
            // Stabs spread wide: with the pads they carry the grooves' width.
            float spread = k == Kind::Stab ? 0.9f : 0.5f;
            float pan = unison == 3 ? (u - 1) * 0.8f : (u == 0 ? -spread : spread);
            if (!stereo)
                pan = 0.0f;
            // Equal-power panning: the squares of both gains add up to 1. A stab's pan of 0.9
            // gives about 0.22 left and 0.97 right, and a mono voice gets 0.71 on each.
            spreadL[u] = std::sqrt(0.5f * (1.0f - pan));
            spreadR[u] = std::sqrt(0.5f * (1.0f + pan));
        }
        if (k == Kind::Bass) {
            // The single sub oscillator serves the bass as a sine here and the lead as a square
            // below. No kind turns on both; if one did, its phase would advance twice per frame.
            subAmt = n.p[kTone];
            subInc = midiToHz(n.notes[0]) * kInvFs;
        }
        if (k == Kind::Lead) {
            squareAmt = n.p[kTone];
            lfoInc = 5.2f * kInvFs;
            // In octaves: 0.12 of a semitone, so the vibrato swings 12 cents either way.
            lfoDepth = 0.12f / 12.0f;
        }
        if (k == Kind::Drone || k == Kind::Pad) {
            // For pads and the drone the tone setting is the speed of the slow oscillator in
            // hertz. The pitch depth stays 0 because render applies it to the cutoff instead.
            lfoInc = std::max(n.p[kTone], 0.01f) * kInvFs;
            lfoDepth = 0.0f;
        }
        if (k == Kind::Drone) {
            windAmt = 0.35f;
            windBp.set(900.0f, 0.5f, kFs);
        }
        // The kick owns the sub band: the drone lives above it (four poles at 100 Hz), which also
        // keeps its notes from reading as kicks; the bass, an octave up already, only loses its
        // rumble (two poles at 40 Hz) and keeps the fundamental its sub sine adds.
        hpL.set(k == Kind::Bass ? 40.0f : k == Kind::Drone ? 100.0f : 120.0f, 0.0f, kFs);
        hpR = hpL;
        hp2L = hpL;
        hp2R = hpL;
        fourPoleHp = k == Kind::Drone;
        amp.init(n.p[kAttack], n.p[kDecay], n.p[kSustain], n.p[kRelease], n.gate);
        // The filter envelope shares the decay setting with the amplitude but has no sustain, so
        // it closes fully to the cutoff even while the note is held.
        fenvK = decayCoef(std::max(n.p[kDecay], 0.005f));
        envOct = n.p[kEnv];
        drive = n.p[kDrive];
        driveNorm = drive > 0.0f ? 1.0f / softClip(1.0f + drive) : 1.0f;
        vol = n.volume;
        // Detuned saws add up roughly by power, so the gain falls with the square root of their
        // number: a three-note stab has six saws and gets 0.5 / 2.45, about 0.20.
        gain = 0.5f / std::sqrt(static_cast<float>(oscs.size() * unison));
        // A backstop. Falling from 1 to the envelope's end level of 0.001 takes about 6.9 release
        // times, so amp.finished() normally ends the voice before these ten have passed.
        maxFrames =
            n.gate + static_cast<int64_t>(10.0f * std::max(n.p[kRelease], 0.002f) * kFs) + 64;
    }

    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl& c) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            // The cutoff is refreshed on every eighth frame of the note. Counting by pos makes
            // frame 0 a refresh, which is needed because the low-pass filters are not set up
            // anywhere else.
            if (((pos)&7) == 0) {
                float lfo = std::sin(kTwoPi * lfoPhase);
                // The envelope works in octaves: with envOct at 2 the cutoff starts at four times
                // the automated value, is at twice when fenv has halved, and sinks to that value
                // itself. Pads and the drone sway by 0.35 octave around it.
                float cut =
                    c.cutoff *
                    std::exp2(envOct * fenv +
                              (kind == Kind::Pad || kind == Kind::Drone ? 0.35f * lfo : 0.0f));
                setPair(lpL1, c.reso * 0.7f, lpL2, c.reso * 0.3f, cut, kFs);
                // The right filters take a1 to k from the left ones but keep their own ic1 and
                // ic2. One cutoff calculation thus serves both sides while each goes on filtering
                // its own signal; copying the whole filter would overwrite the right side's
                // history.
                lpR1 = {lpR1.ic1, lpR1.ic2, lpL1.a1, lpL1.a2, lpL1.a3, lpL1.k};
                lpR2 = {lpR2.ic1, lpR2.ic2, lpL2.a1, lpL2.a2, lpL2.a3, lpL2.k};
                if (kind == Kind::Lead) {
                    float t = static_cast<float>(pos) * kInvFs;
                    // The vibrato is a pitch factor around 1. It waits 0.18 s and then grows for a
                    // third of a second, so short lead notes stay straight.
                    vibrato = std::exp2(lfoDepth * lfo *
                                        std::min(1.0f, std::max(0.0f, t - 0.18f) * 3.0f));
                } else {
                    vibrato = 1.0f;
                }
            }
            lfoPhase += lfoInc;
            if (lfoPhase >= 1.0f)
                lfoPhase -= 1.0f;
            fenv *= fenvK;
            float sl = 0.0f, sr = 0.0f;
            for (Osc3& o : oscs) {
                for (int u = 0; u < unison; ++u) {
                    float inc = o.inc[u] * vibrato;
                    float v = o.o[u].saw(inc);
                    sl += v * spreadL[u];
                    sr += v * spreadR[u];
                }
            }
            if (squareAmt > 0.0f) {
                // Half the step of the first note's first saw puts the square an octave below it,
                // and it shares that saw's vibrato.
                float sq = sub.square(oscs[0].inc[0] * 0.5f * vibrato) * squareAmt;
                sl += sq;
                sr += sq;
            }
            sl *= gain;
            sr *= gain;
            if (windAmt > 0.0f) {
                float w = windBp.band(noise.next()) * windAmt;
                // The noise enters the right side inverted and weaker, which places it wide
                // instead of in the middle. It is added before the low-pass, so the drone's cutoff
                // shapes it too.
                sl += w;
                sr -= w * 0.7f;
            }
            sl = lpL2.low(lpL1.low(sl));
            sr = stereo ? lpR2.low(lpR1.low(sr)) : sl;
            // The sub sine joins after the low-pass, so closing the bass's filter does not thin
            // its fundamental; it still goes through the high-pass and the drive.
            if (subAmt > 0.0f) {
                float s = sub.sine(subInc) * subAmt * 0.5f;
                sl += s;
                sr += s;
            }
            sl = hpL.high(sl);
            if (fourPoleHp)
                sl = hp2L.high(sl);
            if (stereo) {
                sr = hpR.high(sr);
                if (fourPoleHp)
                    sr = hp2R.high(sr);
            } else {
                sr = sl;
            }
            if (drive > 0.0f) {
                // The drive comes ahead of the amplitude envelope, so the amount of distortion
                // does not change as the note fades or with its volume.
                sl = softClip(sl * (1.0f + drive)) * driveNorm * 0.9f;
                sr = softClip(sr * (1.0f + drive)) * driveNorm * 0.9f;
            }
            float e = amp.next(pos) * vol;
            l[i] += sl * e;
            r[i] += sr * e;
        }
        if (amp.finished() || pos > maxFrames)
            done = true;
    }
};

// Two-operator FM pluck: bell-like arpeggio notes.
struct PluckVoice : Voice {
    // One note of the chord: two phases in cycles, with the step each takes per frame. The
    // modulator's step is the carrier's times the tone setting.
    struct Op {
        float carrier = 0.0f, mod = 0.0f, cInc, mInc;
    };
    std::vector<Op> ops;
    float index, indexK, env = 1.0f, k, vol, releaseK;
    float attack = 0.0f;
    int64_t gate;
    int64_t endFrames;
    explicit PluckVoice(const NoteParams& n) {
        for (float note : n.notes) {
            Op o;
            float f = midiToHz(note);
            o.cInc = f * kInvFs;
            o.mInc = f * n.p[kTone] * kInvFs;
            ops.push_back(o);
        }
        index = n.p[kEnv];
        // The modulation dies at about a third of the note's decay time, so the bright strike
        // turns into a nearly plain sine while the note still rings.
        indexK = decayCoef(std::max(n.p[kDecay] * 0.35f, 0.002f));
        k = decayCoef(n.p[kDecay]);
        releaseK = decayCoef(std::max(n.p[kRelease], 0.002f));
        vol = n.volume / std::sqrt(static_cast<float>(ops.size()));
        gate = n.gate;
        endFrames = static_cast<int64_t>(8.0f * n.p[kDecay] * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            // A ramp of 44 frames, about 1 ms, softens the start.
            attack = std::min(1.0f, attack + 1.0f / 44.0f);
            float v = 0.0f;
            for (Op& o : ops) {
                float m = std::sin(kTwoPi * o.mod) * index;
                v += std::sin(kTwoPi * o.carrier + m);
                o.carrier += o.cInc;
                if (o.carrier >= 1.0f)
                    o.carrier -= 1.0f;
                o.mod += o.mInc;
                if (o.mod >= 1.0f)
                    o.mod -= 1.0f;
            }
            index *= indexK;
            // The release takes over from the current level once the gate has passed. The end
            // further down has two causes: a short release gets below 1e-4 early, while a note
            // left to its decay, which needs 9.2 decay times for that, is stopped by endFrames
            // after 8.
            env *= pos >= gate ? releaseK : k;
            v *= env * attack * vol * 0.5f;
            l[i] += v;
            r[i] += v;
        }
        if (pos >= endFrames || env < 1e-4f)
            done = true;
    }
};

// The hats' metal tuned up 2.3 times, with noise on top. The metal is the same on both sides, and
// the width comes from the two separate noise sources.
struct CrashVoice : Voice {
    Metal metal;
    Noise nl, nr;
    Svf hpl, hpr;
    float env = 1.0f, k, vol;
    int64_t endFrames;
    explicit CrashVoice(const NoteParams& n) : nl(n.seed), nr(n.seed * 31u + 7u) {
        metal.init(2.3f);
        hpl.set(n.p[kCutoff], 0.1f, kFs);
        hpr = hpl;
        k = decayCoef(n.p[kDecay]);
        vol = n.volume;
        endFrames = static_cast<int64_t>(7.0f * n.p[kDecay] * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            float a = std::min(1.0f, static_cast<float>(pos) * (1.0f / 40.0f));
            float m = metal.next() * 0.4f;
            float e = env * a * vol;
            l[i] += hpl.high(nl.next() * 0.6f + m) * e;
            r[i] += hpr.high(nr.next() * 0.6f + m) * e;
            env *= k;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// Rising noise and saw over the note's length, for build-ups; ends with a short fade.
struct RiserVoice : Voice {
    Noise nl, nr;
    Svf bpl, bpr;
    Osc saw1, saw2;
    float cutoff, octaves, reso, f0, sawAmt, vol, fade = 1.0f, fadeK, semis;
    int64_t gate;
    explicit RiserVoice(const NoteParams& n) : nl(n.seed), nr(n.seed * 17u + 3u) {
        cutoff = n.p[kCutoff];
        octaves = n.p[kEnv];
        reso = n.p[kReso];
        f0 = midiToHz(n.notes[0]);
        semis = n.p[kDetune];  // the pitch rises by this many semitones
        sawAmt = n.p[kTone];
        vol = n.volume;
        // At least 64 frames, since the gate is the divisor that turns the position into progress.
        gate = std::max<int64_t>(n.gate, 64);
        fadeK = decayCoef(std::max(n.p[kRelease], 0.002f));
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            // Progress from 0 to 1 over the note. It stays at 1 after the gate, so pitch and
            // filter hold their highest point while the release fades.
            float u = std::min(1.0f, static_cast<float>(pos) / static_cast<float>(gate));
            if ((pos & 7) == 0) {
                bpl.set(cutoff * std::exp2(octaves * u), reso, kFs);
                bpr = {bpr.ic1, bpr.ic2, bpl.a1, bpl.a2, bpl.a3, bpl.k};
            }
            if (pos >= gate)
                fade *= fadeK;
            // Squaring the progress holds the level back: a quarter at the middle of the note,
            // full only at its end.
            float a = u * u * fade * vol;
            // Rising by semitones makes the climb even to the ear; a rise of 12 ends at twice the
            // starting pitch. The second saw runs 0.7 % higher, so the pair beats.
            float f = f0 * std::exp2(semis * u / 12.0f) * kInvFs;
            float s = (saw1.saw(f) + saw2.saw(f * 1.007f)) * 0.25f * sawAmt;
            l[i] += (bpl.band(nl.next()) + s) * a;
            r[i] += (bpr.band(nr.next()) + s) * a;
        }
        if (pos >= gate && fade < 1e-4f)
            done = true;
    }
};

// Falling filtered noise after a drop.
struct SweepVoice : Voice {
    Noise nl, nr;
    Svf lpl, lpr;
    float cutoff, octaves, reso, span, env = 1.0f, k, attackInc, a = 0.0f, vol;
    int64_t endFrames;
    explicit SweepVoice(const NoteParams& n) : nl(n.seed), nr(n.seed * 13u + 5u) {
        cutoff = n.p[kCutoff];
        octaves = n.p[kEnv];
        reso = n.p[kReso];
        span = std::max(n.p[kDecay], 0.05f);
        // The decay is tied to the sweep's length: the level is down to e^-3, about 5 %, when the
        // filter reaches its lowest point, and below 0.1 % at the end, two and a half spans in.
        k = decayCoef(span / 3.0f);
        attackInc = kInvFs / std::max(n.p[kAttack], 0.001f);
        vol = n.volume;
        endFrames = static_cast<int64_t>(span * 2.5f * kFs) + 64;
    }
    LV_SYNTH_HOT void render(float* l, float* r, int offset, int n, const Ctrl&) override {
        for (int i = offset; i < offset + n; ++i, ++pos) {
            if ((pos & 7) == 0) {
                float u = std::min(1.0f, static_cast<float>(pos) * kInvFs / span);
                // The filter falls by the set number of octaves over the span and then stays
                // there; with a cutoff of 8000 Hz and 3 octaves it ends at 1000 Hz.
                lpl.set(cutoff * std::exp2(-octaves * u), reso, kFs);
                lpr = {lpr.ic1, lpr.ic2, lpl.a1, lpl.a2, lpl.a3, lpl.k};
            }
            a = std::min(1.0f, a + attackInc);
            float e = env * a * vol * 0.7f;
            env *= k;
            l[i] += lpl.low(nl.next()) * e;
            r[i] += lpr.low(nr.next()) * e;
        }
        if (pos >= endFrames)
            done = true;
    }
};

// Chooses the voice for a kind; five kinds share the subtractive voice, which needs the kind to
// tell them apart. renderSong uses the result without testing it for null, so a new kind needs a
// case here.
std::unique_ptr<Voice> makeVoice(Kind kind, const NoteParams& n) {
    switch (kind) {
        case Kind::Kick:
            return std::make_unique<KickVoice>(n);
        case Kind::Clap:
            return std::make_unique<ClapVoice>(n);
        case Kind::Hat:
            return std::make_unique<HatVoice>(n);
        case Kind::Rim:
            return std::make_unique<RimVoice>(n);
        case Kind::Conga:
            return std::make_unique<CongaVoice>(n);
        case Kind::Shaker:
            return std::make_unique<ShakerVoice>(n);
        case Kind::Pluck:
            return std::make_unique<PluckVoice>(n);
        case Kind::Crash:
            return std::make_unique<CrashVoice>(n);
        case Kind::Riser:
            return std::make_unique<RiserVoice>(n);
        case Kind::Sweep:
            return std::make_unique<SweepVoice>(n);
        case Kind::Bass:
        case Kind::Stab:
        case Kind::Pad:
        case Kind::Lead:
        case Kind::Drone:
            return std::make_unique<SubtractiveVoice>(n, kind);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// 2. Send effects
// ---------------------------------------------------------------------------------------------

// Ping-pong delay with band-limited feedback, so repeats thin out instead of building mud.
struct PingPong {
    std::vector<float> bl, br;
    size_t len = 1, w = 0;
    float fb = 0.4f;
    Svf hpL, lpL;
    // The length is rounded to whole frames and is at least 1, which keeps the write index valid:
    // three rows of 5512.5 frames give 16538.
    void init(float frames, float feedback) {
        len = static_cast<size_t>(std::max(1.0f, std::round(frames)));
        bl.assign(len, 0.0f);
        br.assign(len, 0.0f);
        fb = feedback;
        hpL.set(280.0f, 0.0f, kFs);
        lpL.set(4500.0f, 0.0f, kFs);
    }
    LV_SYNTH_HOT void run(const float* inL, const float* inR, float* outL, float* outR, int n) {
        float* pl = bl.data();
        float* pr = br.data();
        for (int i = 0; i < n; ++i) {
            // Each line is read at the index that is then overwritten, so a value comes back
            // exactly len frames later.
            float dl = pl[w], dr = pr[w];
            float in = 0.5f * (inL[i] + inR[i]);
            float fed = lpL.low(hpL.high(in + dr * fb));
            pl[w] = fed;
            // Only the left line takes input; the right one receives what the left gives out. A
            // hit is therefore heard left after one length, right after two, and left again after
            // three, scaled by the feedback and filtered once more.
            pr[w] = dl;
            if (++w == len)
                w = 0;
            outL[i] += dl;
            outR[i] += dr;
        }
    }
};

// Eight-line feedback delay network with a Hadamard mix and damped lines.
struct Reverb {
    // The input is delayed, then fed into eight lines whose outputs are mixed into each other on
    // every frame. The lengths differ so that the echoes do not pile up at the same moments.
    static constexpr int kLines = 8;
    std::vector<float> line[kLines];
    size_t len[kLines]{}, pos[kLines]{};
    float gain[kLines]{};
    OnePole damp[kLines];
    std::vector<float> pre;
    size_t preLen = 1, prePos = 0;
    Svf inHp, inLp;
    void init(float rt60) {
        static const float kMs[kLines] = {31.7f, 37.9f, 41.3f, 47.1f, 53.9f, 61.3f, 67.9f, 73.7f};
        for (int k = 0; k < kLines; ++k) {
            len[k] = static_cast<size_t>(kMs[k] * 0.001f * kFs * 1.3f);
            line[k].assign(len[k], 0.0f);
            // Chosen so that the loop falls by 60 dB in rt60 seconds. A longer line is passed less
            // often and so loses more each time: with 2 s, a line of 1817 frames gets about 0.87.
            gain[k] = std::pow(10.0f, -3.0f * static_cast<float>(len[k]) / (rt60 * kFs));
            damp[k].setCutoff(5200.0f, kFs);
        }
        // 18 ms, 793 frames, pass before the reverb starts, which separates it from the direct
        // sound.
        preLen = static_cast<size_t>(0.018f * kFs);
        pre.assign(preLen, 0.0f);
        inHp.set(260.0f, 0.0f, kFs);
        inLp.set(9000.0f, 0.0f, kFs);
    }
    LV_SYNTH_HOT void run(const float* inL, const float* inR, float* outL, float* outR, int n) {
        for (int i = 0; i < n; ++i) {
            float in = inLp.low(inHp.high(0.5f * (inL[i] + inR[i])));
            float delayed = pre[prePos];
            pre[prePos] = in;
            if (++prePos == preLen)
                prePos = 0;
            float y[kLines];
            // All lines are read before any is written, because each line's new value depends on
            // all eight outputs.
            for (int k = 0; k < kLines; ++k) y[k] = line[k][pos[k]];
            // Fast Walsh-Hadamard transform, normalised: lossless mixing of the lines.
            for (int h = 1; h < kLines; h *= 2)
                for (int a = 0; a < kLines; a += 2 * h)
                    for (int b = a; b < a + h; ++b) {
                        float x0 = y[b], x1 = y[b + h];
                        y[b] = x0 + x1;
                        y[b + h] = x0 - x1;
                    }
            // One over the square root of 8. With it the transform keeps the energy of the eight
            // values, so only the line gains and the damping make the reverb decay; a larger
            // factor could let it build up instead.
            const float norm = 0.35355339f;
            for (int k = 0; k < kLines; ++k) {
                float v = damp[k].low(y[k] * norm * gain[k]) + delayed * (k & 1 ? -0.5f : 0.5f);
                line[k][pos[k]] = v;
                if (++pos[k] == len[k])
                    pos[k] = 0;
            }
            float l = 0.0f, r = 0.0f;
            // Even lines feed the left side and odd ones the right, with alternating signs, so the
            // two sides share no line and differ from each other.
            for (int k = 0; k < kLines; k += 2) {
                l += line[k][pos[k]] * (k & 2 ? -1.0f : 1.0f);
                r += line[k + 1][pos[k + 1]] * (k & 2 ? 1.0f : -1.0f);
            }
            outL[i] += l * 1.0f;
            outR[i] += r * 1.0f;
        }
    }
};

// A bell (peaking) equaliser from the state-variable filter's band output: the band, k times
// over, is the input's share around the centre at unity gain, so adding (gain - 1) of it lifts
// or cuts that band by `db` and leaves the rest alone; q is centre over bandwidth.
struct Bell {
    Svf f;
    float amount = 0.0f;
    // At 0 dB the amount is zero and the signal passes unchanged. The floor of 0.52 on q keeps the
    // resonance setting above zero, and f.set has to run first because the amount uses the k it
    // leaves.
    void set(float hz, float db, float q, float sampleRate) {
        // The filter's damping k is 1 / q, reached through its resonance setting.
        f.set(hz, (2.0f - 1.0f / std::max(q, 0.52f)) / 1.96f, sampleRate);
        amount = (dbToGain(db) - 1.0f) * f.k;
    }
    LV_SYNTH_HOT float run(float v) { return v + amount * f.band(v); }
};

// One-pole DC blocker at about 3 Hz: removes offset without turning the kick's phase.
struct DcBlocker {
    float x1 = 0.0f, y1 = 0.0f;
    LV_SYNTH_HOT float run(float x) {
        float y = x - x1 + 0.99957f * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

// Gain reduction shape of the side-chain after a kick (0 = none, 1 = full depth).
float duckShape(float t) {
    if (t < 0.0f)
        return 0.0f;
    // The gain goes down over 4 ms instead of at once, which would click.
    if (t < 0.004f)
        return t / 0.004f;
    if (t < 0.014f)
        return 1.0f;
    // Half a cosine carries the shape from 1 back to 0 without a corner at either end; it passes
    // one half 0.137 s after the kick.
    if (t < 0.26f)
        return 0.5f + 0.5f * std::cos(kPi * (t - 0.014f) / 0.246f);
    return 0.0f;
}

// ---------------------------------------------------------------------------------------------
// 4. Master limiter: look-ahead minimum of the needed gain, box-smoothed, slow release.
// ---------------------------------------------------------------------------------------------

LV_SYNTH_HOT float limit(std::vector<float>& io, float ceiling) {
    // Works on the finished interleaved mix and returns the lowest gain used, 1 if nothing went
    // over. Three passes do it: the gain each frame needs, the lowest need within the next 3 ms,
    // and an average that turns the steps into ramps.
    const size_t frames = io.size() / 2;
    const size_t look = static_cast<size_t>(0.003f * kFs);
    std::vector<float> need(frames);
    float* x = io.data();
    for (size_t i = 0; i < frames; ++i) {
        // Both sides share the louder one's gain, so limiting does not shift the stereo image.
        float peak = std::max(std::fabs(x[2 * i]), std::fabs(x[2 * i + 1]));
        need[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // a[i] = min(need[i .. i+look-1]) with a monotonic queue, walked backwards.
    std::vector<float> a(frames);
    // Holds frame indices with the smallest need at the front. A new frame removes those at the
    // back that need no more reduction than it does, since they can no longer be the minimum. Each
    // index enters and leaves at most once, so the time grows with the frames and not with the
    // window.
    std::deque<size_t> q;
    for (size_t ii = frames; ii-- > 0;) {
        while (!q.empty() && need[q.back()] >= need[ii]) q.pop_back();
        q.push_back(ii);
        while (q.front() >= ii + look) q.pop_front();
        a[ii] = need[q.front()];
    }
    // Box average over the previous `look` values: never above need[i], and smooth.
    double sum = 0.0;
    float g = 1.0f, minGain = 1.0f;
    const float release = 1.0f - std::exp(-kInvFs / 0.12f);
    for (size_t i = 0; i < frames; ++i) {
        // For a single peak that needs 0.8 at frame 1000, with a window of 132, a is 0.8 from
        // frame 869 to 1000. The average then slides down from 1 and arrives at 0.8 on frame 1000
        // itself.
        sum += a[i];
        if (i >= look)
            sum -= a[i - look];
        // The first frames have fewer values behind them, so the divisor grows up to the full
        // window.
        size_t count = std::min(i + 1, look);
        // Every a[j] averaged here covers frame i, so b never exceeds need[i].
        float b = std::min(static_cast<float>(sum / static_cast<double>(count)), need[i]);
        // The gain follows b down at once and climbs back towards 1 with a time of 0.12 s. The
        // minimum keeps the climb from passing b.
        g = std::min(b, g + (1.0f - g) * release);
        minGain = std::min(minGain, g);
        x[2 * i] *= g;
        x[2 * i + 1] *= g;
    }
    return minGain;
}

}  // namespace

// Computed from row 0 each time, so rounding does not add up over the song: at 5512.5 frames per
// row, row 1 starts at 5513 and row 2 at exactly 11025.
int64_t rowStartFrame(const Song& song, int64_t row) {
    return std::llround(static_cast<double>(row) * song.rowSeconds() * kSampleRate);
}

// ---------------------------------------------------------------------------------------------
// 3. The render loop
// ---------------------------------------------------------------------------------------------

// Decaying envelopes and filter states end in denormals, which are slow on x86; flushing them
// to zero changes nothing audible and keeps the render a pure function of the song.
class DenormalsOff {
public:
#if defined(__SSE__)
    DenormalsOff() : saved_(_mm_getcsr()) {
        // The bits are added to the saved word, so the caller's other floating-point settings stay
        // in force while rendering.
        _mm_setcsr(saved_ | 0x8040u);
    }
    // Puts the caller's mode back however renderSong is left, an exception included.
    ~DenormalsOff() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#endif
};

// Renders the whole song and its tail; what still rings after the tail is dropped. The stats
// pointer may be null. Equal songs give equal output, because the noise seeds come from a counter
// that starts afresh with each call.
LV_SYNTH_HOT std::vector<float> renderSong(const Song& song, RenderStats* stats) {
    DenormalsOff denormalsOff;
    const int32_t totalRows = song.totalRows();
    const int64_t frames =
        rowStartFrame(song, totalRows) + static_cast<int64_t>(song.tailSeconds * kFs);
    const double framesPerRow = song.rowSeconds() * kSampleRate;
    const size_t instCount = song.instruments.size();

    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    std::vector<std::vector<std::unique_ptr<Voice>>> voices(instCount);
    std::vector<std::array<float, kBlock>> busL(instCount), busR(instCount);
    // The side-chain walks this list forwards only, so the song's events have to be in row order.
    // The times are those of the straight rows, without swing.
    std::vector<int64_t> kickStarts;
    for (const NoteEvent& ev : song.events)
        if (song.instruments[ev.instrument].kind == Kind::Kick)
            kickStarts.push_back(rowStartFrame(song, ev.row));

    // Swing moves the second 16th of every eighth late by a fraction of a 16th; only the sound
    // moves, the pattern data keeps the row. Swung notes may start after later rows' notes, so
    // the events are started in the order of their frames.
    const int rowsPer16th = std::max(1, song.rowsPerBeat / 4);
    std::vector<int64_t> eventStart(song.events.size());
    std::vector<size_t> eventOrder(song.events.size());
    for (size_t e = 0; e < song.events.size(); ++e) {
        const NoteEvent& ev = song.events[e];
        eventStart[e] = rowStartFrame(song, ev.row);
        // With 4 rows per beat the odd rows are late, with 8 it is rows 2, 6, 10 and so on. The
        // cap of 0.5 keeps a swung note within half a 16th of its place.
        float swing = std::clamp(song.paramAt(ev.instrument, kSwing, ev.row), 0.0f, 0.5f);
        if (swing > 0.0f && ev.row % (2 * rowsPer16th) == rowsPer16th)
            eventStart[e] += std::llround(swing * rowsPer16th * framesPerRow);
        eventOrder[e] = e;
    }
    // The sort is stable, so notes starting on the same frame keep the song's order; seeds and hat
    // chokes depend on that order.
    std::stable_sort(eventOrder.begin(), eventOrder.end(),
                     [&](size_t a, size_t b) { return eventStart[a] < eventStart[b]; });

    PingPong delay;
    // The delay time is given in rows, so the echoes follow the tempo.
    delay.init(song.delayRows * static_cast<float>(framesPerRow), song.delayFeedback);
    Reverb reverb;
    reverb.init(song.reverbSeconds);
    Svf dcL, dcR;
    dcL.set(22.0f, 0.0f, kFs);
    dcR = dcL;
    DcBlocker dc2L, dc2R;
    Svf airL, airR;
    airL.set(song.airHz, 0.0f, kFs);
    airR = airL;
    Bell lowMidL, lowMidR, presenceL, presenceR;
    lowMidL.set(song.lowMidHz, song.lowMidDb, song.lowMidQ, kFs);
    lowMidR = lowMidL;
    presenceL.set(song.presenceHz, song.presenceDb, song.presenceQ, kFs);
    presenceR = presenceL;
    const float sideGain = song.width;

    float sendDL[kBlock], sendDR[kBlock], sendRL[kBlock], sendRR[kBlock];
    float retL[kBlock], retR[kBlock], duck[kBlock];
    // The signal is divided by this level before the clipper and multiplied by it afterwards,
    // which moves the clipper's limit there. With a ceiling of -1 dB it lies at +1 dB, a factor of
    // about 1.12.
    const float ceiling = dbToGain(song.ceilingDb + 2.0f), invCeiling = 1.0f / ceiling;
    // The latest hat of each track, so any hat instrument on a track can cut another one there.
    // These pointers do not own the voices and must be cleared before a voice is destroyed.
    std::array<Voice*, kSongTracks> lastHat{};
    std::vector<std::array<std::array<float, 2>, kParamCount>> ctlCache(instCount);
    // No row is -1, so the first use of an instrument loads its values.
    std::vector<int32_t> cachedRow(instCount, -1);
    size_t nextEvent = 0;
    size_t nextKick = 0;
    // So far back that the duck shape is zero until the first kick.
    int64_t lastKick = -(1 << 30);
    float peak = 0.0f;
    uint32_t eventSeed = 1;

    for (int64_t block = 0; block < frames; block += kBlock) {
        const int n = static_cast<int>(std::min<int64_t>(kBlock, frames - block));
        const double rowPos = static_cast<double>(block) / framesPerRow;
        // In the tail this goes past the last row, so paramAt and masterGainAt must accept rows
        // beyond the song's end, including the one after this.
        const int32_t row = static_cast<int32_t>(rowPos);
        const float frac = static_cast<float>(rowPos - row);

        // Start the notes of this block, each at its own frame.
        std::vector<std::pair<Voice*, int>> started;
        while (nextEvent < song.events.size()) {
            const NoteEvent& ev = song.events[eventOrder[nextEvent]];
            int64_t start = eventStart[eventOrder[nextEvent]];
            if (start >= block + n)
                break;
            const Instrument& inst = song.instruments[ev.instrument];
            NoteParams np;
            for (int p = 0; p < kParamCount; ++p) np.p[p] = song.paramAt(ev.instrument, p, ev.row);
            np.notes = ev.notes;
            np.volume = ev.volume;
            // Measured from the swung start to the unswung end row, so a late note still ends on
            // the grid. The minimum of 1 keeps the gate positive.
            np.gate = std::max<int64_t>(1, rowStartFrame(song, ev.row + ev.lengthRows) - start);
            // Seeds are handed out in starting order, so adding a note changes the noise of the
            // ones that start after it.
            np.seed = eventSeed++;
            std::unique_ptr<Voice> v = makeVoice(inst.kind, np);
            if (inst.kind == Kind::Hat) {
                Voice*& previous = lastHat[ev.track];
                if (previous)
                    previous->choke();
                previous = v.get();
            }
            v->instrument = ev.instrument;
            v->start = start;
            // The offset is not negative, since notes starting earlier were taken by earlier
            // blocks. The pointer stays valid when the owner moves into the list below, as the
            // voice itself does not move.
            started.push_back({v.get(), static_cast<int>(start - block)});
            voices[ev.instrument].push_back(std::move(v));
            ++nextEvent;
        }

        // Side-chain envelope of this block from the kick starts.
        for (int i = 0; i < n; ++i) {
            int64_t f = block + i;
            while (nextKick < kickStarts.size() && kickStarts[nextKick] <= f)
                lastKick = kickStarts[nextKick++];
            duck[i] = duckShape(static_cast<float>(f - lastKick) * kInvFs);
        }

        std::fill(sendDL, sendDL + n, 0.0f);
        std::fill(sendDR, sendDR + n, 0.0f);
        std::fill(sendRL, sendRL + n, 0.0f);
        std::fill(sendRR, sendRR + n, 0.0f);
        float* o = out.data() + 2 * block;
        for (size_t k = 0; k < instCount; ++k) {
            auto& list = voices[k];
            if (list.empty())
                continue;
            // Parameter values at this row and the next, fetched once per row.
            auto& cache = ctlCache[k];
            if (cachedRow[k] != row) {
                cachedRow[k] = row;
                // Just the settings that glide between rows. The rest were read into NoteParams
                // when the note started.
                for (int p : {kCutoff, kReso, kLevel, kPan, kDuck, kReverb, kDelay}) {
                    cache[p][0] = song.paramAt(static_cast<int>(k), p, row);
                    cache[p][1] = song.paramAt(static_cast<int>(k), p, row + 1);
                }
            }
            // A straight line between two rows: halfway from 400 to 800 gives 600. The value holds
            // for the whole block.
            auto ctl = [&](int p) { return cache[p][0] + (cache[p][1] - cache[p][0]) * frac; };
            Ctrl c;
            c.cutoff = ctl(kCutoff);
            c.reso = ctl(kReso);
            float* bl = busL[k].data();
            float* br = busR[k].data();
            std::fill(bl, bl + n, 0.0f);
            std::fill(br, br + n, 0.0f);
            for (auto& v : list) {
                // Voices from earlier blocks continue at frame 0; a new one starts at its own
                // frame and is asked only for what remains of the block.
                int offset = 0;
                for (auto& s : started)
                    if (s.first == v.get())
                        offset = s.second;
                v->render(bl, br, offset, n - offset, c);
            }
            // This has to come before the erase: a finished hat left in lastHat would be choked by
            // the next hit after its memory was freed.
            for (auto& v : list)
                if (v->done)
                    for (Voice*& h : lastHat)
                        if (h == v.get())
                            h = nullptr;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const std::unique_ptr<Voice>& v) { return v->done; }),
                       list.end());
            float level = ctl(kLevel), pan = std::clamp(ctl(kPan), -1.0f, 1.0f);
            // Panning turns one side down and leaves the other at full level: 0.5 gives 0.5 left
            // and 1.0 right, and the centre leaves both at 1.
            float gl = level * std::min(1.0f, 1.0f - pan), gr = level * std::min(1.0f, 1.0f + pan);
            float depth = std::clamp(ctl(kDuck), 0.0f, 1.0f);
            float rev = ctl(kReverb), del = ctl(kDelay);
            for (int i = 0; i < n; ++i) {
                // A depth of 0.8 leaves a fifth of the level at full duck. The sends are taken
                // after this, so echoes and reverb get the ducked signal.
                float d = 1.0f - depth * duck[i];
                float l = bl[i] * gl * d, r = br[i] * gr * d;
                o[2 * i] += l;
                o[2 * i + 1] += r;
                sendDL[i] += l * del;
                sendDR[i] += r * del;
                sendRL[i] += l * rev;
                sendRR[i] += r * rev;
            }
        }
        std::fill(retL, retL + n, 0.0f);
        std::fill(retR, retR + n, 0.0f);
        delay.run(sendDL, sendDR, retL, retR, n);
        // The delay feeds the reverb a little, so echoes sit in the same room.
        for (int i = 0; i < n; ++i) {
            // This must stand between the two effects: here the returns hold only the delay, and
            // the reverb adds itself to them next.
            sendRL[i] += retL[i] * 0.25f;
            sendRR[i] += retR[i] * 0.25f;
        }
        reverb.run(sendRL, sendRR, retL, retR, n);
        const float gain0 = song.masterGainAt(row), gain1 = song.masterGainAt(row + 1);
        const float masterGain = gain0 + (gain1 - gain0) * frac;
        for (int i = 0; i < n; ++i) {
            // The returns dip by up to 35 % on each kick, in addition to the ducking their input
            // already had.
            float d = 1.0f - 0.35f * duck[i];
            // A soft clipper 2 dB above the ceiling rounds the kick's peaks before the limiter, so
            // the limiter only catches what is left instead of pumping on every beat.
            float l = dcL.high(o[2 * i] + retL[i] * d), r = dcR.high(o[2 * i + 1] + retR[i] * d);
            // Width as mid and side: the kick and the bass are all mid and stay centred.
            const float mid = 0.5f * (l + r), side = 0.5f * (l - r) * sideGain;
            l = presenceL.run(lowMidL.run(mid + side));
            r = presenceR.run(lowMidR.run(mid - side));
            // The master gain acts ahead of the clipper, so raising it also adds saturation.
            l = softClip(l * masterGain * invCeiling) * ceiling;
            r = softClip(r * masterGain * invCeiling) * ceiling;
            // Clipping the kick's asymmetric first lobe leaves a little DC, removed after it.
            // Nothing above the air cut (16 kHz unless the song asks): the codec drops most of it
            // anyway, and the clipper's harmonics up there are what makes decoded peaks overshoot.
            l = airL.low(dc2L.run(l));
            r = airR.low(dc2R.run(r));
            o[2 * i] = l;
            o[2 * i + 1] = r;
            // Taken after the clipper and the filters, but before the end fade.
            peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
        }
    }

    // The end fades to silence along a raised cosine squared, so the last chord and its reverb
    // die away instead of being cut, and nothing is left to click at the end of the file.
    const int64_t fade =
        std::clamp<int64_t>(static_cast<int64_t>(song.fadeSeconds * kFs), 1, frames);
    for (int64_t i = 0; i < fade; ++i) {
        // Counts backwards from the last frame, which is multiplied by exactly 0. Halfway through
        // the fade c is 0.5 and the gain 0.25.
        float c = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(fade));
        float g = c * c;
        out[2 * (frames - 1 - i)] *= g;
        out[2 * (frames - 1 - i) + 1] *= g;
    }
    float minGain = limit(out, dbToGain(song.ceilingDb));
    if (stats) {
        stats->peakBeforeLimiter = peak;
        // Reported as a positive number: a lowest gain of 0.5 reads about 6.02 dB.
        stats->maxGainReductionDb = -20.0f * std::log10(minGain);
    }
    return out;
}

}  // namespace song
