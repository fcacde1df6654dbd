/*
 * Builds the storyboard in two stages, the first without drawing anything. sheetTiles picks one
 * frame time per order and looks up which scene rows cover it, leaving the results in SheetTile
 * records. sheetLayout then sizes the grid from the tile count, and renderSheet walks the records,
 * asks the capture for each picture and writes it with its caption into one RGBA buffer. Both
 * sides index that buffer through the same SheetLayout, so the layout must be made for at least as
 * many tiles as are rendered.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture_options.h"
#include "kit/font.h"
#include "show_capture.h"
#include "stage/scene_table.h"

namespace {

constexpr uint8_t kGapGrey = 40;       // 0..255, between tiles: black tiles stay tiles
constexpr uint8_t kCaptionGrey = 16;   // 0..255, behind the caption text
constexpr uint8_t kBuiltText = 235;    // 0..255, caption of a tile with a scene
constexpr uint8_t kPlannedText = 120;  // 0..255, caption of a row not built yet

// Both ends count, so a time exactly on the boundary shared by two spans is held by both, and the
// tile then names both scenes.
bool holds(const PatternSync& sync, const SceneSpan& span, uint32_t t) {
    const int64_t from = sync.songPositionToMs(span.from);
    const int64_t to = sync.songPositionToMs(span.to);
    return from <= t && t <= to;
}

// Does no clipping: the rectangle must lie inside the sheet. Alpha is set to opaque here, and the
// caption blending later relies on that.
void fill(std::vector<uint8_t>& sheet, const SheetLayout& l, int x0, int y0, int w, int h,
          uint8_t grey) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = &sheet[(static_cast<size_t>(y) * l.width() + x) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
}

}  // namespace

std::vector<SheetTile> sheetTiles(const PatternSync& sync, int fps) {
    std::vector<SheetTile> tiles;
    for (int32_t order = 0; order < kOrderCount; ++order) {
        const double start = sync.songPositionToMs(order, 0);
        // The last row's position is where that row begins, so one row's length is added to reach
        // the end of the order.
        const double end = sync.songPositionToMs(order, LastRow) + kRowMs;
        const double middle = 0.5 * (start + end);
        // Rounds to the nearest grid frame: a middle of 3840 ms at 60 fps is 230.4 frames, so
        // frame 230.
        const uint64_t frame = static_cast<uint64_t>(std::llround(middle * fps / 1000.0));
        SheetTile tile;
        tile.order = order;
        tile.timeMs = frameTime(frame, fps);
        for (const SceneRow& row : sceneTable()) {
            const bool here =
                std::any_of(row.windows.begin(), row.windows.end(),
                            [&](const SceneSpan& s) { return holds(sync, s, tile.timeMs); });
            if (!here)
                continue;
            // A label already present means an earlier row matched too, hence the separator.
            if (!tile.label.empty()) {
                tile.label.push_back('+');
                tile.caption.push_back('+');
            }
            tile.label.append(row.label);
            std::string scene = row.className;
            // Drops only a leading "Effect"; a class named just that keeps its name rather than
            // leaving an empty caption.
            if (scene.rfind("Effect", 0) == 0 && scene.size() > 6)
                scene.erase(0, 6);
            tile.caption.append(scene + " (" + row.label + ")");
            // One drawable row is enough to make the whole tile count as built.
            tile.built = tile.built || row.built();
        }
        if (tile.label.empty()) {
            tile.label.push_back('-');  // no scene plays here
            tile.caption.push_back('-');
        }
        tiles.push_back(tile);
    }
    return tiles;
}

std::string formatShowTime(uint32_t ms) {
    char text[32];
    // Minutes run on past 59, as there is no hours field; 83456 ms gives "1:23.456".
    std::snprintf(text, sizeof text, "%u:%02u.%03u", ms / 60000u, ms / 1000u % 60u, ms % 1000u);
    return text;
}

SheetLayout sheetLayout(int tileWidth, int tileHeight, int tileCount) {
    SheetLayout l;
    l.tileWidth = tileWidth;
    l.tileHeight = tileHeight;
    // A seventh of the picture, within limits: 180 pixels give 25, while 720 would give 102 and is
    // held to 40.
    l.captionHeight = std::clamp(tileHeight / 7, 12, 40);
    l.gap = 2;
    l.columns = kSheetColumns;
    // Rounds up so a partly filled last row still gets its space: 66 tiles need 6 rows, 67 need 7.
    l.rows = (tileCount + kSheetColumns - 1) / kSheetColumns;
    return l;
}

std::vector<uint8_t> renderSheet(ShowCapture& capture, const std::vector<SheetTile>& tiles,
                                 const SheetLayout& l) {
    std::vector<uint8_t> sheet(static_cast<size_t>(l.width()) * l.height() * 4);
    fill(sheet, l, 0, 0, l.width(), l.height(), kGapGrey);
    const kit::Font font("DejaVuSansCondensed.ttf");
    const float margin = std::max(2.0f, l.captionHeight * 0.25f);

    for (size_t i = 0; i < tiles.size(); ++i) {
        const SheetTile& tile = tiles[i];
        const int px = l.pictureX(static_cast<int>(i));
        const int py = l.pictureY(static_cast<int>(i));
        const std::vector<uint8_t> picture = capture.frame(tile.timeMs);
        // Copied line by line because the sheet's rows are wider than the picture's; the picture
        // must be exactly tileWidth by tileHeight in RGBA.
        for (int y = 0; y < l.tileHeight; ++y)
            std::copy_n(&picture[static_cast<size_t>(y) * l.tileWidth * 4], l.tileWidth * 4,
                        &sheet[(static_cast<size_t>(py + y) * l.width() + px) * 4]);

        // The caption, shrunk to fit narrow tiles.
        const int cy = py + l.tileHeight;
        fill(sheet, l, px, cy, l.tileWidth, l.captionHeight, kCaptionGrey);
        char order[16];
        std::snprintf(order, sizeof order, "%d", tile.order);
        const std::string text =
            std::string(order) + "   " + tile.caption + "   " + formatShowTime(tile.timeMs);
        float size = l.captionHeight * 0.72f;
        const float room = l.tileWidth - 2.0f * margin;
        const float width = font.measure(text, size, 0.0f);
        // With a 25-pixel band the size starts at 18; text 410 wide in a room of 307.5 brings it
        // down to 13.5.
        if (width > room)
            size *= room / width;
        kit::Mask mask(l.tileWidth, l.captionHeight);
        // Uses the size after shrinking, so the text, taken as 0.7 of its size tall, stays centred
        // in the band.
        const float baseline = 0.5f * (l.captionHeight + size * 0.7f);
        font.draw(mask, text, margin, baseline, size, 0.0f);
        // A tile where no scene plays is not built either, so its "-" gets the dimmer ink.
        const uint8_t ink = tile.built ? kBuiltText : kPlannedText;
        for (int y = 0; y < l.captionHeight; ++y)
            for (int x = 0; x < l.tileWidth; ++x) {
                const float a = mask.get(x, y);
                uint8_t* p = &sheet[(static_cast<size_t>(cy + y) * l.width() + px + x) * 4];
                // Mixes band and ink by coverage: 16 towards 235 at 0.5 gives 125.5, stored as
                // 126. The alpha byte is left alone.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(std::lround(p[c] + (ink - p[c]) * a));
            }
    }
    return sheet;
}
