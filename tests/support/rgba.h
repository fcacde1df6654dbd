// A pixel as the GPU tests read it back: four 0..255 channels that compare and print whole.
#pragma once

#include <ostream>

namespace lv::test {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

}  // namespace lv::test
