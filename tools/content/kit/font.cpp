/*
 * Loads a font through stb_truetype, paints text into a Mask and turns text into flattened
 * contours. The constructor keeps the file's bytes and the parsed font in Impl, which the const
 * methods then only read. Painting and measuring advance the pen by the same arithmetic, and
 * centring depends on that agreement. Outlines are instead laid out in font units and scaled as
 * each point is emitted. Text is taken one byte at a time, each byte being a code point from 0 to
 * 255, so UTF-8 sequences are not decoded.
 */
#include "kit/font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

// The stb sources do not build warning-free under -Wall -Wextra; their warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"
#pragma GCC diagnostic pop

namespace kit {

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
}

// The parsed info points into bytes instead of copying them, so bytes must stay unchanged and live
// as long as info does.
struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

Font::Font(const char* file) : impl_(std::make_unique<Impl>()) {
    const std::string path = std::string(kFontDir) + file;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the font " + path + " (fonts-dejavu-core)");
    impl_->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!stbtt_InitFont(&impl_->info, impl_->bytes.data(),
                        stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0)))
        throw std::runtime_error("cannot read the font " + path);
}

Font::~Font() = default;

float Font::measure(const std::string& text, float pixelHeight, float tracking,
                    float widthScale) const {
    const stbtt_fontinfo& info = impl_->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight) * widthScale;
    float x = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<unsigned char>(text[i]), &advance, &bearing);
        x += advance * scale;
        // Kerning and tracking belong to the gap between two letters, so the last letter adds
        // neither: three letters get two gaps.
        if (i + 1 < text.size()) {
            x += stbtt_GetCodepointKernAdvance(&info, static_cast<unsigned char>(text[i]),
                                               static_cast<unsigned char>(text[i + 1])) *
                     scale +
                 tracking;
        }
    }
    return x;
}

void Font::draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
                float tracking, float widthScale) const {
    const stbtt_fontinfo& info = impl_->info;
    const float scaleY = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    const float scale = scaleY * widthScale;  // horizontal
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
        // The pen's fraction goes to the rasteriser and its whole part into ox, so letters keep
        // subpixel spacing. At x = 10.75 the glyph is rendered shifted by 0.75 and placed from
        // column 10; floor keeps the shift in 0..1 for negative x too.
        const float shiftX = x - std::floor(x);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scaleY, shiftX, 0.0f, &x0, &y0, &x1,
                                            &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box: nothing is painted, but the pen still advances below.
        if (w > 0 && h > 0) {
            std::vector<unsigned char> glyph(static_cast<size_t>(w) * h);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scaleY, shiftX,
                                              0.0f, cp);
            const int ox = static_cast<int>(std::floor(x)) + x0;
            // The box is relative to the pen with y running down, so y0 is negative for parts
            // above the baseline. The baseline is rounded to a whole row, which is why the
            // vertical shift passed above is zero.
            const int oy = static_cast<int>(std::lround(baseline)) + y0;
            for (int gy = 0; gy < h; ++gy) {
                for (int gx = 0; gx < w; ++gx) {
                    const int px = ox + gx, py = oy + gy;
                    // Clipping each pixel lets text hang over any edge of the mask.
                    if (px < 0 || py < 0 || px >= mask.width || py >= mask.height)
                        continue;
                    float& dst = mask.a[static_cast<size_t>(py) * mask.width + px];
                    // Coverage adds up and saturates, so where neighbouring glyph boxes overlap
                    // neither erases the other: 0.7 and 0.5 give 1.
                    dst = std::min(1.0f, dst + glyph[static_cast<size_t>(gy) * w + gx] / 255.0f);
                }
            }
        }
        x += advance * scale;
        if (i + 1 < text.size())
            x += stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1])) *
                     scale +
                 tracking;
    }
}

void Font::drawCentred(Mask& mask, const std::string& text, float cx, float baseline,
                       float pixelHeight, float tracking) const {
    // Both calls use the default width scale, so the measured width is the drawn one. A width of
    // 60 centred on 100 starts at 70.
    draw(mask, text, cx - measure(text, pixelHeight, tracking) * 0.5f, baseline, pixelHeight,
         tracking);
}

}  // namespace kit

namespace kit {

namespace {

// Chords for a curve whose control polygon strays `deviation` from its chord: the flattening
// error of n uniform steps falls with 1 / n^2.
int stepsFor(float deviation, float tolerance) {
    if (deviation <= tolerance)
        return 1;
    // A deviation of 10 against a tolerance of 1 gives a root of 3.16, hence 4 chords. The cap of
    // 64 takes over once the deviation exceeds 4096 times the tolerance.
    return std::min(64, static_cast<int>(std::ceil(std::sqrt(deviation / tolerance))));
}

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

}  // namespace

float Font::unitScale(float height) const {
    // Heights of zero or below give 1, so textOutline can divide by the result.
    return height > 0.0f ? stbtt_ScaleForPixelHeight(&impl_->info, height) : 1.0f;
}

Outline Font::textOutline(const std::string& text, float height, float tolerance, float tracking,
                          float* advanceOut) const {
    const stbtt_fontinfo& info = impl_->info;
    const float scale = unitScale(height);
    // Curves are subdivided in font units, so the tolerance is converted to them: 0.1 at a scale
    // of 0.05 becomes 2 units. The lower bound keeps stepsFor from dividing by zero.
    const float tol = std::max(tolerance, 1e-6f) / scale;  // in font units
    Outline out;
    float pen = 0.0f;  // font units
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        stbtt_vertex* v = nullptr;
        const int count = stbtt_GetCodepointShape(&info, cp, &v);
        Contour contour;
        float px = 0.0f, py = 0.0f;
        auto emit = [&](float x, float y) { contour.push_back({(x + pen) * scale, y * scale}); };
        // Stores the contour collected so far, dropping one with fewer than three points, and
        // clears it for the next.
        auto close = [&] {
            if (contour.size() >= 3)
                out.contours.push_back(contour);
            contour.clear();
        };
        for (int k = 0; k < count; ++k) {
            const stbtt_vertex& e = v[k];
            const float x = e.x, y = e.y;
            switch (e.type) {
                case STBTT_vmove:
                    // A move ends the previous contour as well as starting a new one; before the
                    // first move there is nothing to store.
                    close();
                    emit(x, y);
                    break;
                case STBTT_vline:
                    emit(x, y);
                    break;
                case STBTT_vcurve: {
                    const float cx = e.cx, cy = e.cy;
                    // A quadratic strays from its chord by a quarter of this second difference.
                    // From (0, 0) by way of (50, 100) to (100, 0) the difference is 200 long,
                    // giving 50, the height of the curve's middle.
                    const int n = stepsFor(0.25f * length(px - 2 * cx + x, py - 2 * cy + y), tol);
                    // Starts at 1 because the curve's start is already in the contour. The last
                    // step has w = 0 and lands exactly on the end point.
                    for (int s = 1; s <= n; ++s) {
                        const float t = static_cast<float>(s) / n, w = 1.0f - t;
                        emit(w * w * px + 2 * w * t * cx + t * t * x,
                             w * w * py + 2 * w * t * cy + t * t * y);
                    }
                    break;
                }
                case STBTT_vcubic: {
                    const float c1x = e.cx, c1y = e.cy, c2x = e.cx1, c2y = e.cy1;
                    // The larger second difference bounds the cubic's second derivative at six
                    // times its length, and an eighth of that bounds the deviation, hence 0.75.
                    const float d = 0.75f * std::max(length(px - 2 * c1x + c2x, py - 2 * c1y + c2y),
                                                     length(c1x - 2 * c2x + x, c1y - 2 * c2y + y));
                    const int n = stepsFor(d, tol);
                    for (int s = 1; s <= n; ++s) {
                        const float t = static_cast<float>(s) / n, w = 1.0f - t;
                        emit(w * w * w * px + 3 * w * w * t * c1x + 3 * w * t * t * c2x +
                                 t * t * t * x,
                             w * w * w * py + 3 * w * w * t * c1y + 3 * w * t * t * c2y +
                                 t * t * t * y);
                    }
                    break;
                }
                default:
                    break;
            }
            // The next curve starts where this command ended.
            px = x;
            py = y;
        }
        close();
        stbtt_FreeShape(&info, v);

        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
        pen += advance;
        // Tracking is given in output units, so it is divided by the scale that is multiplied in
        // later: 2 at a scale of 0.05 adds 40 font units.
        if (i + 1 < text.size())
            pen +=
                stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1])) +
                tracking / scale;
    }
    // A contour's closing point repeats its first: drop it so the last point joins the first.
    for (Contour& c : out.contours) {
        // Exact comparison works because both points went through emit with the same pen and
        // scale.
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y)
            c.pop_back();
    }
    if (advanceOut)
        *advanceOut = pen * scale;
    return out;
}

}  // namespace kit
