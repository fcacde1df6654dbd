// Small building blocks of the synthesizer: noise, band-limited oscillators, filters.
// Everything is deterministic: no clock, no global state, our own noise generator.
#pragma once

#include <cmath>
#include <cstdint>

#define LV_SYNTH_HOT __attribute__((no_sanitize("address", "undefined")))

namespace song::dsp {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

inline float midiToHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}
inline float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// xorshift32: white noise in [-1, 1), one stream per voice, seeded from the event.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    explicit Noise(uint32_t seed = 1) : state(seed * 2654435761u + 0x6D2B79F5u) {
        if (state == 0)
            state = 1;
    }
    LV_SYNTH_HOT float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};

// PolyBLEP residual for a discontinuity at phase 0 (phase and increment in cycles).
LV_SYNTH_HOT inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Band-limited sawtooth and square (PolyBLEP); phase in cycles [0, 1).
struct Osc {
    float phase = 0.0f;
    LV_SYNTH_HOT float saw(float inc) {
        float v = 2.0f * phase - 1.0f - polyBlep(phase, inc);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
    LV_SYNTH_HOT float square(float inc) {
        float half = phase + 0.5f;
        if (half >= 1.0f)
            half -= 1.0f;
        float v = (phase < 0.5f ? 1.0f : -1.0f) + polyBlep(phase, inc) - polyBlep(half, inc);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
    LV_SYNTH_HOT float sine(float inc) {
        float v = std::sin(kTwoPi * phase);
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Topology-preserving state-variable filter (trapezoidal), stable under fast modulation.
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    // cutoff in Hz, resonance 0..1 (1 stays just below self-oscillation)
    LV_SYNTH_HOT void set(float cutoffHz, float resonance, float sampleRate) {
        float fc = std::fmin(std::fmax(cutoffHz, 10.0f), sampleRate * 0.45f);
        float g = std::tan(kPi * fc / sampleRate);
        k = 2.0f - 1.96f * std::fmin(std::fmax(resonance, 0.0f), 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    struct Out {
        float low, band, high;
    };
    LV_SYNTH_HOT Out run(float v0) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        return {v2, v1, v0 - k * v1 - v2};
    }
    LV_SYNTH_HOT float low(float v) { return run(v).low; }
    LV_SYNTH_HOT float band(float v) { return run(v).band; }
    LV_SYNTH_HOT float high(float v) { return run(v).high; }
};

// One-pole low-pass (damping in feedback paths).
struct OnePole {
    float z = 0.0f, a = 0.0f;
    void setCutoff(float hz, float sampleRate) { a = std::exp(-kTwoPi * hz / sampleRate); }
    LV_SYNTH_HOT float low(float v) {
        z = v + a * (z - v);
        return z;
    }
};

// Rational tanh (Pade 3/2), exact at 0 and reaching +-1 at |v| = 3; far cheaper than tanhf.
LV_SYNTH_HOT inline float softClip(float v) {
    if (v >= 3.0f)
        return 1.0f;
    if (v <= -3.0f)
        return -1.0f;
    float v2 = v * v;
    return v * (27.0f + v2) / (27.0f + 9.0f * v2);
}

// Sets two filters to one cutoff with their own resonance, sharing the tan().
LV_SYNTH_HOT inline void setPair(Svf& a, float resA, Svf& b, float resB, float cutoffHz,
                                 float sampleRate) {
    a.set(cutoffHz, resA, sampleRate);
    b.k = 2.0f - 1.96f * std::fmin(std::fmax(resB, 0.0f), 1.0f);
    float g = a.a2 / a.a1;
    b.a1 = 1.0f / (1.0f + g * (g + b.k));
    b.a2 = g * b.a1;
    b.a3 = g * b.a2;
}

}  // namespace song::dsp
