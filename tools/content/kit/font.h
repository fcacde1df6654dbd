// Text in a pinned font: the DejaVu faces of Debian's fonts-dejavu-core, read from their
// installed paths (the content build fails if they are missing, never falls back to another).
#pragma once

#include <memory>
#include <string>

#include "kit/outline.h"
#include "kit/raster.h"

namespace kit {

class Font {
public:
    // `file` is a file name under /usr/share/fonts/truetype/dejavu/ ("DejaVuSans-Bold.ttf").
    // Throws std::runtime_error when it cannot be read.
    explicit Font(const char* file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width in pixels of `text` at `pixelHeight` with `tracking` extra pixels between letters.
    // `widthScale` below 1 condenses the face: glyphs, advances and kerning narrowed by it
    // (tracking is not), for a picture whose pixels are few across (the light wall's rods).
    float measure(const std::string& text, float pixelHeight, float tracking,
                  float widthScale = 1.0f) const;
    // Adds the coverage of `text` with its baseline at y, starting at x.
    void draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
              float tracking, float widthScale = 1.0f) const;
    // Text centred on cx.
    void drawCentred(Mask& mask, const std::string& text, float cx, float baseline,
                     float pixelHeight, float tracking = 0.0f) const;

    // The glyph contours of `text` on one line: the pen starts at x = 0 on the baseline y = 0,
    // y up, glyphs placed by their advances and the font's kerning plus `tracking`. In font
    // units when `height` is 0, otherwise scaled as for a pixel height of `height`. Curves are
    // flattened into chords that stray at most `tolerance` (output units) from the curve.
    // Contours keep the font's directions (TrueType: outer contours clockwise, holes
    // counter-clockwise), so they fill by the nonzero rule. `advance`, when given, receives
    // the pen's position after the last glyph.
    Outline textOutline(const std::string& text, float height, float tolerance,
                        float tracking = 0.0f, float* advance = nullptr) const;
    // Scale from font units to the units of `height` (as above; 1 when height is 0).
    float unitScale(float height) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
