// Pictures drawn in code: float RGBA images with straight alpha, coverage masks, blurs,
// gradients and PNG encoding. Every picture of the pack (loading steps, logos, backgrounds,
// horizons, the scroller) is painted with these, so the same sources give the same bytes.
//
// Conventions: rows run top first (v = 0 is the top row, as the show samples textures);
// colours are 0..1 floats, encoded to 8 bits with rounding and clamping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;  // 0..1
};
Rgb mix(Rgb a, Rgb b, float t);  // a at t = 0, b at t = 1

// Straight (not premultiplied) alpha, the way the overlay blends it.
struct Image {
    int width = 0, height = 0;
    std::vector<float> rgba;  // 0..1, top row first
    Image(int w, int h);
    float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // Sets every pixel to c with alpha a.
    void fill(Rgb c, float a = 1.0f);
    // Source-over with coverage `a` of colour c; pixels outside the picture are ignored.
    void blend(int x, int y, Rgb c, float a);
};

// Coverage 0..1 per pixel; reads outside the mask give 0.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> a;
    Mask(int w, int h);
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return a[static_cast<size_t>(y) * width + x];
    }
    void set(int x, int y, float v) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            a[static_cast<size_t>(y) * width + x] = v;
    }
    // Adds coverage v (saturating at 1) over the rectangle [x0, x1) x [y0, y1).
    void fillRect(int x0, int y0, int x1, int y1, float v = 1.0f);
};

// A box blur run three times: close to a Gaussian of the given radius (pixels). Running sums
// keep it linear in the picture size, so the content build stays quick in unoptimised builds.
Mask blurred(const Mask& m, int radius);

// Colours a mask into the image with a vertical gradient from the image's top to its bottom.
void paint(Image& img, const Mask& mask, Rgb top, Rgb bottom, float opacity = 1.0f);
// Fills the image with a vertical gradient through the given stops (colour at y / (h - 1)).
struct GradientStop {
    float at;  // 0 = top row, 1 = bottom row, increasing
    Rgb colour;
};
void verticalGradient(Image& img, const std::vector<GradientStop>& stops, float alpha = 1.0f);

// A fixed-seed generator for the pictures: the same numbers, so the same picture, on every
// run. next() gives [0, 1) from the top 24 bits of a 32-bit linear congruential step.
struct Lcg {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// PNG bytes of the picture: RGBA when `withAlpha`, RGB otherwise. Throws on failure.
std::vector<uint8_t> encodePng(const Image& img, bool withAlpha);

}  // namespace kit
