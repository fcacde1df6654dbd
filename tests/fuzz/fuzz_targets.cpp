#include "fuzz_targets.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/pattern_data_format.h"
#include "audio/pattern_sync.h"
#include "platform/fx/effect.h"
#include "platform/fx/effect_parser.h"
#include "platform/gpu/device.h"
#include "platform/image/image.h"
#include "platform/mesh/mesh.h"
#include "platform/sound/sound.h"
#include "resources/lzma_decode.h"
#include "resources/pack_format.h"

namespace lv::fuzz {
namespace {

// The pack as ResourcePack reads it, from memory instead of a file: header and directory
// checked against the size, then every entry stored or LZMA-decoded into its own block.
void packReader(const uint8_t* data, size_t size) {
    using namespace lv::pack;
    if (size < kHeaderSize)
        return;
    const Header header = decodeHeader(data);
    std::string reason;
    if (!checkHeader(size, header, &reason))
        return;
    const size_t directoryBytes = static_cast<size_t>(header.count) * kRecordSize;
    std::vector<Record> records;
    for (size_t i = 0; i < static_cast<size_t>(header.count); ++i)
        records.push_back(decodeRecord(data + size - directoryBytes + i * kRecordSize));
    if (!checkDirectory(size, records, &reason))
        return;
    size_t offset = kHeaderSize;
    for (const Record& r : records) {
        std::unique_ptr<uint8_t[]> entry(new uint8_t[std::max<size_t>(r.size, 1)]);
        if (r.method == kMethodLzma) {
            size_t produced = 0;
            std::string error;
            if (!lzmaDecode(data + offset, data + offset + kLzmaHeaderSize,
                            r.storedSize - kLzmaHeaderSize, entry.get(), r.size, &produced, &error))
                return;
        } else {
            std::copy(data + offset, data + offset + r.size, entry.get());
        }
        offset += r.storedSize;
    }
}

// Pattern data: refused with a reason, or played through, order by order.
void patternData(const uint8_t* data, size_t size) {
    if (!pattern_data::problem(data, size).empty())
        return;
    PatternSync sync(data, size);
    for (uint32_t t = 0; t < 300000; t += 997) {
        sync.update(t);
        (void)sync.triggers(0);
        (void)sync.triggers(6);
    }
    for (int32_t order = -1; order <= 66; ++order) (void)sync.songPositionToMs(order, order);
}

void effectParser(const uint8_t* data, size_t size) {
    lv::fx::ast::EffectSource source;
    lv::fx::ast::ParseError error;
    (void)lv::fx::ast::parseEffect(std::string_view(reinterpret_cast<const char*>(data), size),
                                   &source, &error);
}

// Sources the parser accepts, compiled to GLSL and linked on one headless device (made at the
// first such input, so inputs the parser refuses never need a GPU).
void effectCompiler(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lv::fx::ast::EffectSource source;
    lv::fx::ast::ParseError parseError;
    if (!lv::fx::ast::parseEffect(text, &source, &parseError))
        return;
    static std::unique_ptr<lv::gpu::Device> device = [] {
        std::string error;
        return lv::gpu::Device::createHeadless(64, 64, &error);
    }();
    if (!device)
        __builtin_trap();
    std::string error;
    (void)lv::fx::Effect::create(*device, data, size, "fuzz.fx", &error);
}

void xReader(const uint8_t* data, size_t size) {
    std::vector<lv::mesh::Material> materials;
    std::string error;
    std::unique_ptr<lv::mesh::Mesh> mesh = lv::mesh::Mesh::decodeX(data, size, &materials, &error);
    if (!mesh)
        return;
    // Every index the mesh hands out must name one of its vertices.
    for (uint32_t k = 0; k < mesh->subsetCount(); ++k)
        for (uint32_t index : mesh->subsetIndices(k))
            if (index >= mesh->vertexCount())
                __builtin_trap();
}

void oggDecoder(const uint8_t* data, size_t size) {
    lv::sound::DecodedAudio audio;
    std::string error;
    (void)lv::sound::decodeOgg(data, size, &audio, &error);
}

void picture(const uint8_t* data, size_t size) {
    lv::image::RgbaImage rgba;
    std::string error;
    const bool decoded = lv::image::decodeRgba(data, size, &rgba, &error);
    if (decoded && rgba.pixels.size() != size_t(rgba.width) * size_t(rgba.height) * 4)
        __builtin_trap();
    lv::image::RgbImage rgb;
    (void)lv::image::decodeRgb(data, size, &rgb, &error);

    // The texture path's decode: a chain down to 1 x 1, each level the size it claims, level 0
    // the picture itself; it decodes exactly what the plain decode does.
    lv::image::MipChain chain;
    const bool chained = lv::image::decodeMipChain(data, size, &chain, &error);
    if (chained != decoded)
        __builtin_trap();
    if (!chained)
        return;
    if (chain.width != rgba.width || chain.height != rgba.height || chain.levels.empty() ||
        chain.levels[0] != rgba.pixels)
        __builtin_trap();
    int w = chain.width;
    int h = chain.height;
    for (size_t k = 0; k < chain.levels.size(); ++k) {
        if (chain.levels[k].size() != size_t(w) * size_t(h) * 4)
            __builtin_trap();
        if (k + 1 < chain.levels.size() && w == 1 && h == 1)
            __builtin_trap();
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (chain.levels.back().size() != 4)
        __builtin_trap();
}

}  // namespace

const Target kTargets[] = {
    {"pack", packReader},     {"pattern", patternData},
    {"effect", effectParser}, {"effect_compiler", effectCompiler},
    {"x", xReader},           {"ogg", oggDecoder},
    {"picture", picture},
};
const size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

}  // namespace lv::fuzz
