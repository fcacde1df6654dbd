// The X screen as RGB pixels, read from `xwd -root` (x11-apps), for checks of what a window
// shows. Only the formats Xvfb hands out are read: TrueColor, 24 or 32 bits a pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lv::e2e {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, top row first

    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    // The brightest channel of the pixel.
    int peak(int x, int y) const {
        const uint8_t* p = at(x, y);
        return std::max({p[0], p[1], p[2]});
    }
};

inline uint32_t bigEndian32(const std::string& data, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3]));
}

// The whole screen of `display`, or only the window `window` (an X window id) when one is given;
// empty (0 x 0) when xwd failed or wrote something else.
inline Screenshot takeScreenshot(const std::string& display, const std::string& window = "") {
    Screenshot shot;
    const std::string which = window.empty() ? "-root" : "-id " + window;
    const std::string command = "DISPLAY=" + display + " xwd " + which + " -silent 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return shot;
    }
    std::string data;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        data.append(buffer, n);
    }
    pclose(pipe);
    if (data.size() < 100) {
        return shot;
    }
    const uint32_t headerSize = bigEndian32(data, 0);
    const int width = static_cast<int>(bigEndian32(data, 16));
    const int height = static_cast<int>(bigEndian32(data, 20));
    const uint32_t byteOrder = bigEndian32(data, 28);  // 0 = least significant byte first
    const uint32_t bitsPerPixel = bigEndian32(data, 44);
    const uint32_t bytesPerLine = bigEndian32(data, 48);
    const uint32_t colours = bigEndian32(data, 76);
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    const uint32_t step = bitsPerPixel / 8;
    if ((step != 3 && step != 4) || byteOrder != 0 ||
        data.size() < start + static_cast<size_t>(bytesPerLine) * height) {
        return shot;
    }
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const char* row = data.data() + start + static_cast<size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            // Blue, green, red in the low three bytes.
            const char* p = row + static_cast<size_t>(x) * step;
            uint8_t* out = &shot.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>(p[2]);
            out[1] = static_cast<uint8_t>(p[1]);
            out[2] = static_cast<uint8_t>(p[0]);
        }
    }
    return shot;
}

}  // namespace lv::e2e
