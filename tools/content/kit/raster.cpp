/*
 * Paints pictures on float pixels: masks collect coverage, can be softened by a blur and are
 * coloured into an image, which is then encoded as PNG bytes. paint sends each mask value through
 * Image::blend, while fill and verticalGradient overwrite pixels, alpha included, so a background
 * has to go in before what is painted over it. Image values are not clamped while painting;
 * encodePng limits them to 0..1.
 */
#include "kit/raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The stb sources do not build warning-free under -Wall -Wextra; their warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace kit {

Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Image::Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Image::fill(Rgb c, float a) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = a;
    }
}

void Image::blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f)
        return;
    float* p = at(x, y);
    // Because alpha is straight, the colours are weighted by their alphas and divided by the
    // resulting one. White at a = 0.5 over opaque black gives outA = 1, keep = 0.5 and a grey of
    // 0.5; over a fully transparent pixel the result is the new colour with alpha a.
    const float outA = a + p[3] * (1.0f - a);
    if (outA <= 0.0f)
        return;
    const float keep = p[3] * (1.0f - a);
    p[0] = (c.r * a + p[0] * keep) / outA;
    p[1] = (c.g * a + p[1] * keep) / outA;
    p[2] = (c.b * a + p[2] * keep) / outA;
    p[3] = outA;
}

Mask::Mask(int w, int h) : width(w), height(h), a(static_cast<size_t>(w) * h, 0.0f) {}

void Mask::fillRect(int x0, int y0, int x1, int y1, float v) {
    // Clipping first keeps the unchecked writes below inside the mask; a rectangle wholly outside
    // ends up empty.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float& dst = a[static_cast<size_t>(y) * width + x];
            dst = std::min(1.0f, dst + v);
        }
    }
}

Mask blurred(const Mask& m, int radius) {
    Mask cur = m;
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    // Slides a window of 2 * radius + 1 values along a line. At each write, sum covers i - radius
    // to i + radius; then the next value enters and the oldest leaves. Reads outside give 0 while
    // norm stays fixed, so coverage fades at the borders: with radius 1, the end of a row of ones
    // becomes 2/3.
    auto line = [&](int count, auto read, auto write) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k) sum += read(k);
        for (int i = 0; i < count; ++i) {
            write(i, sum * norm);
            sum += read(i + radius + 1) - read(i - radius);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        // Rows go from cur to tmp and columns back from tmp to cur. Blurring in place would fail,
        // because the window still subtracts values that had already been overwritten.
        Mask tmp(m.width, m.height);
        for (int y = 0; y < m.height; ++y) {
            line(
                m.width, [&](int x) { return cur.get(x, y); },
                [&](int x, float v) { tmp.a[static_cast<size_t>(y) * m.width + x] = v; });
        }
        for (int x = 0; x < m.width; ++x) {
            line(
                m.height, [&](int y) { return tmp.get(x, y); },
                [&](int y, float v) { cur.a[static_cast<size_t>(y) * m.width + x] = v; });
        }
    }
    return cur;
}

void paint(Image& img, const Mask& mask, Rgb top, Rgb bottom, float opacity) {
    for (int y = 0; y < img.height; ++y) {
        // The gradient spans the whole image, not the mask's shape. A picture one row high takes
        // the top colour instead of dividing by zero.
        const float t = img.height > 1 ? static_cast<float>(y) / (img.height - 1) : 0.0f;
        const Rgb c = mix(top, bottom, t);
        for (int x = 0; x < img.width; ++x) img.blend(x, y, c, mask.get(x, y) * opacity);
    }
}

void verticalGradient(Image& img, const std::vector<GradientStop>& stops, float alpha) {
    if (stops.empty())
        throw std::invalid_argument("a gradient needs at least one stop");
    for (int y = 0; y < img.height; ++y) {
        const float t = img.height > 1 ? static_cast<float>(y) / (img.height - 1) : 0.0f;
        Rgb c = stops.front().colour;
        for (size_t i = 1; i < stops.size(); ++i) {
            // Finds the first stop at or below this row. With stops at 0, 0.5 and 1 and five rows,
            // row 3 has t = 0.75, passes the middle stop and mixes the last two with f = 0.5.
            // Above the first stop the clamp holds its colour.
            if (t <= stops[i].at) {
                const float span = stops[i].at - stops[i - 1].at;
                const float f = span > 0.0f ? (t - stops[i - 1].at) / span : 1.0f;
                c = mix(stops[i - 1].colour, stops[i].colour, std::clamp(f, 0.0f, 1.0f));
                break;
            }
            // Keeps the colour of the last stop passed, so rows beyond the final stop are filled
            // with it.
            c = stops[i].colour;
        }
        for (int x = 0; x < img.width; ++x) {
            float* p = img.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = alpha;
        }
    }
}

std::vector<uint8_t> encodePng(const Image& img, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(img.width) * img.height * channels);
    for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            const float v = std::clamp(img.rgba[i * 4 + c], 0.0f, 1.0f);
            // Rounds to the nearest step, so 0.5 becomes 128. Without alpha the fourth value is
            // dropped and the colours are stored as they are, not blended onto a background.
            pixels[i * channels + c] = static_cast<uint8_t>(std::lround(v * 255.0f));
        }
    }
    std::vector<uint8_t> png;
    // The lambda captures nothing so that it can serve as a plain C callback; the output vector
    // travels through the context pointer.
    auto sink = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(sink, &png, img.width, img.height, channels, pixels.data(),
                                img.width * channels))
        throw std::runtime_error("PNG encoding failed");
    return png;
}

}  // namespace kit
