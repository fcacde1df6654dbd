// Encodes one still with lv::image::encodePng and with stb_image_write (what the capture tool
// used before), alternating over several rounds, and prints min / median time and size of each.
// Times are the encoding thread's CPU time. Every encode is decoded back and compared with the
// still's pixels.
#include <stb_image_write.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "../bench_rounds.h"
#include "platform/image/image.h"

namespace {

// CPU time of this thread: what an encode costs, whatever else the shared machine runs.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> encodeStb(int width, int height, const uint8_t* rgba) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(append, &out, width, height, 4, rgba, width * 4);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_bench STILL.png [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    lv::image::RgbaImage still;
    std::string error;
    if (!lv::image::decodeRgba(file.data(), file.size(), &still, &error)) {
        std::fprintf(stderr, "png_bench: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    using Encoder = std::vector<uint8_t> (*)(int, int, const uint8_t*);
    const Encoder encoders[2] = {lv::image::encodePng, encodeStb};
    const char* names[2] = {"ours (libpng)", "stb_image_write"};
    std::vector<double> ms[2];
    size_t bytes[2] = {0, 0};
    for (int r = 0; r < rounds; ++r) {
        for (int e = 0; e < 2; ++e) {
            const double start = threadMs();
            const std::vector<uint8_t> png =
                encoders[e](still.width, still.height, still.pixels.data());
            ms[e].push_back(threadMs() - start);
            bytes[e] = png.size();
            lv::image::RgbaImage back;
            if (!lv::image::decodeRgba(png.data(), png.size(), &back) ||
                back.pixels != still.pixels) {
                std::fprintf(stderr, "png_bench: %s does not give the still's pixels back\n",
                             names[e]);
                return 1;
            }
        }
    }
    std::printf("%d x %d still, %d rounds interleaved (thread CPU time)\n", still.width,
                still.height, rounds);
    for (int e = 0; e < 2; ++e)
        std::printf("  %-16s min %7.2f ms  median %7.2f ms  %8zu bytes\n", names[e],
                    bench::figuresOf(ms[e]).min, bench::figuresOf(ms[e]).median, bytes[e]);
    return 0;
}
