/*
 * Turns lines of text into one list of solid rectangles, the box first and the text after it.
 * overlayRects looks up each character through overlayGlyph and joins neighbouring lit pixels of a
 * glyph row into one rectangle. Layout is reckoned in font pixels and multiplied by the scale as
 * each rectangle is placed. The font is a constant table, so nothing is kept between calls and
 * glyph pointers stay valid.
 */
#include "app/overlay_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr uint32_t kBoxColour = 0xFF000000u;
constexpr uint32_t kTextColour = 0xFFF0F0F0u;
constexpr int kPadding = 3;  // font pixels around the text
// One blank column follows each glyph, so a character cell is 4 font pixels wide.
constexpr int kAdvance = kGlyphWidth + 1;
// Two blank rows follow each line, so lines start 7 font pixels apart.
constexpr int kLineAdvance = kGlyphHeight + 2;

struct Glyph {
    char c;
    std::array<uint8_t, kGlyphHeight> rows;
};

// clang-format off
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}},
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}}, {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}},
    {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}}, {',', {0, 0, 0, 2, 4}}, {'+', {0, 2, 7, 2, 0}},
};
// clang-format on

}  // namespace

const uint8_t* overlayGlyph(char c) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kFont) {
        if (glyph.c == upper)
            return glyph.rows.data();
    }
    return nullptr;
}

std::vector<lv::gpu::OverlayRect> overlayRects(const std::vector<std::string>& lines, int x, int y,
                                               int scale) {
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    std::vector<lv::gpu::OverlayRect> rects;
    // With no characters at all there is not even a box, and the width below cannot become
    // negative.
    if (longest == 0 || scale <= 0)
        return rects;
    // The last character needs no gap after it: 5 characters take 5 * 4 - 1 = 19 font pixels.
    // Likewise 2 lines take 2 * 7 - 2 = 12. At scale 2 the box is then (19 + 6) * 2 = 50 by (12 +
    // 6) * 2 = 36.
    const int textWidth = static_cast<int>(longest) * kAdvance - 1;
    const int textHeight = static_cast<int>(lines.size()) * kLineAdvance - 2;
    rects.push_back(
        {{x, y, (textWidth + 2 * kPadding) * scale, (textHeight + 2 * kPadding) * scale},
         kBoxColour});
    for (size_t l = 0; l < lines.size(); ++l) {
        const int top = y + (kPadding + static_cast<int>(l) * kLineAdvance) * scale;
        for (size_t i = 0; i < lines[l].size(); ++i) {
            // A character without a glyph still takes up its cell, because the left edge is worked
            // out from the index i.
            const uint8_t* glyph = overlayGlyph(lines[l][i]);
            if (glyph == nullptr)
                continue;
            const int left = x + (kPadding + static_cast<int>(i) * kAdvance) * scale;
            for (int row = 0; row < kGlyphHeight; ++row) {
                // One rectangle per run of lit pixels in the row.
                for (int column = 0; column < kGlyphWidth;) {
                    // Shifting 4 right by the column tests bit 2, then 1, then 0, which is left to
                    // right.
                    if ((glyph[row] & (4 >> column)) == 0) {
                        ++column;
                        continue;
                    }
                    int end = column;
                    while (end < kGlyphWidth && (glyph[row] & (4 >> end)) != 0) ++end;
                    // A row value of 7 becomes one rectangle three pixels wide, and 5 becomes two
                    // of one pixel each.
                    rects.push_back(
                        {{left + column * scale, top + row * scale, (end - column) * scale, scale},
                         kTextColour});
                    // The pixel at column was lit, so end is at least one further on and the loop
                    // always advances.
                    column = end;
                }
            }
        }
    }
    return rects;
}
