// Test clips: a WAV written here, encoded by the oggenc command (vorbis-tools) and decoded back
// by oggdec, so the reference samples come from outside the code under test.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lv::test {

struct OggClip {
    std::vector<uint8_t> ogg;        // the encoded file
    std::vector<int16_t> reference;  // oggdec's decode: interleaved 16-bit samples
    int rate = 0;                    // Hz
    int channels = 0;
    std::string error;  // empty when the clip was made
};

inline std::vector<uint8_t> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void putLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A clip of `seconds` (a tone gliding upwards on the left, a chord on the right), loud enough
// that few decoded samples are zero.
// `serial` names the Ogg stream (oggenc picks one from the clock otherwise, so two clips made
// in the same second could share it and would not chain as two links).
inline OggClip makeOggClip(double seconds, int rate = 44100, int channels = 2, int serial = 0) {
    OggClip clip;
    clip.rate = rate;
    clip.channels = channels;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lv-sound-test-" + std::to_string(::getpid()) + "-" +
                      std::to_string(static_cast<int>(seconds * 1000)));
    std::filesystem::create_directories(dir);
    const auto wav = dir / "clip.wav";
    const auto ogg = dir / "clip.ogg";
    const auto raw = dir / "clip.raw";
    {
        const uint32_t frames = static_cast<uint32_t>(seconds * rate);
        const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
        std::ofstream out(wav, std::ios::binary);
        out.write("RIFF", 4);
        putLe(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        putLe(out, 16, 4);
        putLe(out, 1, 2);  // PCM
        putLe(out, static_cast<uint32_t>(channels), 2);
        putLe(out, static_cast<uint32_t>(rate), 4);
        putLe(out, static_cast<uint32_t>(rate * channels * 2), 4);
        putLe(out, static_cast<uint32_t>(channels * 2), 2);
        putLe(out, 16, 2);
        out.write("data", 4);
        putLe(out, dataBytes, 4);
        for (uint32_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            for (int c = 0; c < channels; ++c) {
                double v = c == 0 ? std::sin(2.0 * M_PI * (220.0 + 200.0 * t) * t)
                                  : 0.5 * std::sin(2.0 * M_PI * 330.0 * t) +
                                        0.5 * std::sin(2.0 * M_PI * 495.0 * t);
                putLe(out, static_cast<uint32_t>(static_cast<int16_t>(v * 20000.0)), 2);
            }
        }
    }
    const std::string serialOption = serial != 0 ? " -s " + std::to_string(serial) : "";
    const std::string encode =
        "oggenc -Q -q 4" + serialOption + " -o '" + ogg.string() + "' '" + wav.string() + "'";
    const std::string decode = "oggdec -Q -R -o '" + raw.string() + "' '" + ogg.string() + "'";
    if (std::system(encode.c_str()) != 0) {
        clip.error = "oggenc failed (is vorbis-tools installed?)";
    } else if (std::system(decode.c_str()) != 0) {
        clip.error = "oggdec failed";
    } else {
        clip.ogg = readWholeFile(ogg);
        const std::vector<uint8_t> bytes = readWholeFile(raw);
        clip.reference.resize(bytes.size() / 2);
        for (size_t i = 0; i < clip.reference.size(); ++i) {
            clip.reference[i] =
                static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
        }
    }
    std::filesystem::remove_all(dir);
    return clip;
}

}  // namespace lv::test
