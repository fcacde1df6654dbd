#include "pack/pack_writer.h"

#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "resources/pack_format.h"

namespace {

using namespace lv::pack;

// The encoder settings are fixed so that the same inputs always give the same bytes: one
// thread, preset 9, and a dictionary no larger than the entry (a larger one only costs the
// reader memory).
constexpr uint32_t kPreset = 9;
constexpr uint32_t kMinDictionary = 4096;  // bytes, liblzma's minimum
// Each preset-9 encoder holds about ten times its dictionary; a few at once is plenty.
constexpr size_t kMaxCompressThreads = 4;

// Readers of the "alone" layout (xz among them) only take a dictionary size of 2^n or
// 2^n + 2^(n-1); the smallest such size that covers the entry keeps the reader's window small.
uint32_t aloneDictionarySize(uint64_t inputSize, uint32_t presetSize) {
    const uint64_t wanted = std::clamp<uint64_t>(inputSize, kMinDictionary, presetSize);
    for (uint64_t size = kMinDictionary;; size *= 2) {
        if (size >= wanted)
            return static_cast<uint32_t>(size);
        if (size + size / 2 >= wanted)
            return static_cast<uint32_t>(size + size / 2);
    }
}

struct Stream {
    lzma_stream strm = LZMA_STREAM_INIT;
    ~Stream() { lzma_end(&strm); }
};

// The LZMA "alone" layout: properties byte, dictionary size, uncompressed size, then the raw
// stream, written without an end marker since the directory gives the size.
bool compressLzma(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, std::string* error) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, kPreset)) {
        *error = "the LZMA encoder does not support preset 9";
        return false;
    }
    options.dict_size = aloneDictionarySize(in.size(), options.dict_size);
    options.ext_flags = 0;
    lzma_set_ext_size(options, static_cast<uint64_t>(in.size()));
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    out->assign(kLzmaHeaderSize, 0);
    (*out)[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    writeU32(out->data() + 1, options.dict_size);
    writeU64(out->data() + 5, in.size());

    Stream stream;
    lzma_ret ret = lzma_raw_encoder(&stream.strm, filters);
    if (ret != LZMA_OK) {
        *error = "the LZMA encoder could not start (liblzma error " + std::to_string(ret) + ")";
        return false;
    }
    // The stream never needs much more room than the input; grow if it does.
    out->resize(kLzmaHeaderSize + in.size() + in.size() / 16 + 1024);
    stream.strm.next_in = in.data();
    stream.strm.avail_in = in.size();
    size_t written = kLzmaHeaderSize;
    for (;;) {
        stream.strm.next_out = out->data() + written;
        stream.strm.avail_out = out->size() - written;
        ret = lzma_code(&stream.strm, LZMA_FINISH);
        written = out->size() - stream.strm.avail_out;
        if (ret == LZMA_STREAM_END) {
            break;
        }
        if (ret != LZMA_OK) {
            *error = "the LZMA encoder failed (liblzma error " + std::to_string(ret) + ")";
            return false;
        }
        if (stream.strm.avail_out == 0) {
            out->resize(out->size() * 2);
        }
    }
    out->resize(written);
    return true;
}

bool checkInput(const PackInput& input, std::string* error) {
    if (input.name.size() < static_cast<size_t>(kMinNameLength) ||
        input.name.size() > static_cast<size_t>(kMaxNameLength)) {
        *error = "the entry name \"" + input.name + "\" is not 1 to 33 bytes long";
        return false;
    }
    if (input.bytes.size() > kMaxEntrySize) {
        *error = "the entry \"" + input.name + "\" of " + std::to_string(input.bytes.size()) +
                 " bytes is above the limit of 256 MiB";
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> buildPack(const std::vector<PackInput>& inputs, std::string* error) {
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    if (inputs.size() > static_cast<size_t>(kMaxEntries)) {
        reason = "a pack holds at most 100 entries, not " + std::to_string(inputs.size());
        return {};
    }
    uint64_t total = 0;
    for (const PackInput& input : inputs) {
        if (!checkInput(input, &reason)) {
            return {};
        }
        total += input.bytes.size();
    }
    if (total > kMaxTotalSize) {
        reason = "the entries add up to " + std::to_string(total) +
                 " bytes, above the limit of 1 GiB for a pack";
        return {};
    }

    Header header;
    header.count = static_cast<int16_t>(inputs.size());
    std::vector<uint8_t> file(kHeaderSize);
    encodeHeader(header, file.data());
    // Entries compress independently, so they are spread over a few threads; each result only
    // depends on its own input, and the file is assembled in order afterwards.
    std::vector<std::vector<uint8_t>> packed(inputs.size());
    std::vector<std::string> failures(inputs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < inputs.size(); i = next++) {
            if (!inputs[i].store && !inputs[i].bytes.empty() &&
                !compressLzma(inputs[i].bytes, &packed[i], &failures[i])) {
                failures[i] = "entry \"" + inputs[i].name + "\": " + failures[i];
            }
        }
    };
    const size_t threads = std::min<size_t>(
        {inputs.size(), std::max(1u, std::thread::hardware_concurrency()), kMaxCompressThreads});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::string& failure : failures) {
        if (!failure.empty()) {
            reason = failure;
            return {};
        }
    }

    std::vector<Record> records;
    records.reserve(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const PackInput& input = inputs[i];
        Record record;
        record.size = static_cast<uint32_t>(input.bytes.size());
        record.nameLength = static_cast<int8_t>(input.name.size());
        std::copy(input.name.begin(), input.name.end(), record.name);
        if (!packed[i].empty() && packed[i].size() < input.bytes.size()) {
            record.method = kMethodLzma;
            record.storedSize = static_cast<uint32_t>(packed[i].size());
            file.insert(file.end(), packed[i].begin(), packed[i].end());
        } else {
            record.method = kMethodStored;
            record.storedSize = record.size;
            file.insert(file.end(), input.bytes.begin(), input.bytes.end());
        }
        std::vector<uint8_t>().swap(packed[i]);
        records.push_back(record);
    }
    const size_t directory = file.size();
    file.resize(directory + records.size() * kRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        encodeRecord(records[i], file.data() + directory + i * kRecordSize);
    }
    return file;
}

bool writePack(const std::string& path, const std::vector<PackInput>& inputs, std::string* error) {
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    std::vector<uint8_t> file = buildPack(inputs, &reason);
    if (file.empty()) {
        return false;
    }
    // The pack is written beside its place and renamed into it: a pack that cannot be written
    // in full leaves what was there before untouched, and a reader never sees half a pack.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        reason = "cannot create a file beside \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a pack gets the mode any new file would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::unique_ptr<FILE, int (*)(FILE*)> out(fdopen(fd, "wb"), &std::fclose);
    if (!out) {
        close(fd);
        unlink(temporary.c_str());
        reason = "cannot open \"" + path + "\" for writing";
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out.get()) == file.size();
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = "cannot write \"" + path + "\": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
