// The "SALAD" resource pack file: the one definition of its layout, shared by the show's reader
// (resources/resource_pack.cpp) and the pack writer and tool (tools/pack/).
//
//   offset 0                  header, 12 bytes
//   offset 12                 data area: every entry's stored bytes, back to back, directory order
//   file end - count * 44     directory: count records of 44 bytes
//
// All integers are little-endian. An LZMA entry's stored bytes are an LZMA "alone" header
// (properties byte, 32-bit dictionary size, 64-bit size) followed by the raw LZMA stream; any
// other method stores the data itself. docs/pack-format.md describes the format in full.
//
// Besides the layout this holds the structural checks both sides run, so that the show and the
// tool agree on what a damaged pack is. Every check names what is wrong in plain words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lv::pack {

inline constexpr char kMagic[5] = {'S', 'A', 'L', 'A', 'D'};
inline constexpr uint8_t kVersion = 1;

inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kRecordSize = 44;
inline constexpr size_t kNameFieldSize = 34;  // name bytes in a record; up to 33 are meaningful
inline constexpr int kMinNameLength = 1;
inline constexpr int kMaxNameLength = 33;
inline constexpr size_t kEntryNameChars = 32;  // characters a PackEntry keeps and lookups compare
inline constexpr int kMaxEntries = 100;

inline constexpr uint8_t kMethodStored = 0;
inline constexpr uint8_t kMethodLzma = 1;  // any other value also means stored

// Properties byte, dictionary size, uncompressed size (which the reader ignores).
inline constexpr size_t kLzmaHeaderSize = 13;
inline constexpr size_t kLzmaPropertiesSize = 5;

// Every name byte is stored plus this offset (mod 256), so names do not sit readable in the file.
inline constexpr uint8_t kNameScrambleOffset = 0x4B;

// Limits the reader enforces so that a damaged or hostile pack cannot make it allocate without
// bound: one entry's decoded size, and all entries' decoded sizes together.
inline constexpr uint32_t kMaxEntrySize = 256u * 1024u * 1024u;         // bytes
inline constexpr uint64_t kMaxTotalSize = 1024ull * 1024ull * 1024ull;  // bytes

struct Header {
    uint8_t magic[5] = {'S', 'A', 'L', 'A', 'D'};
    uint8_t version = kVersion;
    int16_t count = 0;  // entries
    uint32_t reserved = 0;
};

struct Record {
    uint32_t storedSize = 0;  // bytes in the data area
    uint32_t size = 0;        // bytes after decoding
    uint8_t method = kMethodStored;
    int8_t nameLength = 0;              // 1 to 33 in a sound pack
    uint8_t name[kNameFieldSize] = {};  // unscrambled once decoded
};

// --- Little-endian fields -------------------------------------------------------------------

inline uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t readU64(const uint8_t* p) {
    return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}
inline void writeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void writeU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// --- Header and records ---------------------------------------------------------------------

inline Header decodeHeader(const uint8_t* bytes) {
    Header h;
    std::memcpy(h.magic, bytes, 5);
    h.version = bytes[5];
    h.count = static_cast<int16_t>(readU16(bytes + 6));
    h.reserved = readU32(bytes + 8);
    return h;
}
inline void encodeHeader(const Header& h, uint8_t* bytes) {
    std::memcpy(bytes, h.magic, 5);
    bytes[5] = h.version;
    writeU16(bytes + 6, static_cast<uint16_t>(h.count));
    writeU32(bytes + 8, h.reserved);
}

// Decodes one directory record and unscrambles its name bytes (all 34; only the first
// nameLength mean anything).
inline Record decodeRecord(const uint8_t* bytes) {
    Record r;
    r.storedSize = readU32(bytes);
    r.size = readU32(bytes + 4);
    r.method = bytes[8];
    r.nameLength = static_cast<int8_t>(bytes[9]);
    for (size_t i = 0; i < kNameFieldSize; ++i) {
        r.name[i] = static_cast<uint8_t>(bytes[10 + i] - kNameScrambleOffset);
    }
    return r;
}
// Encodes one record, scrambling the name; bytes past nameLength are written as scrambled NULs.
inline void encodeRecord(const Record& r, uint8_t* bytes) {
    writeU32(bytes, r.storedSize);
    writeU32(bytes + 4, r.size);
    bytes[8] = r.method;
    bytes[9] = static_cast<uint8_t>(r.nameLength);
    for (size_t i = 0; i < kNameFieldSize; ++i) {
        bytes[10 + i] = static_cast<uint8_t>(r.name[i] + kNameScrambleOffset);
    }
}

// The record's name as it lies in the directory (nameLength bytes; call only on a checked record).
inline std::string recordName(const Record& r) {
    return std::string(reinterpret_cast<const char*>(r.name), static_cast<size_t>(r.nameLength));
}

// --- Structural checks ----------------------------------------------------------------------

// The header fits, the count is in range and the directory fits behind the header.
// `fileSize` in bytes. On failure `reason` says what is wrong.
inline bool checkHeader(uint64_t fileSize, const Header& header, std::string* reason) {
    if (header.count < 0 || header.count > kMaxEntries) {
        *reason = "the entry count " + std::to_string(header.count) + " is outside 0 to " +
                  std::to_string(kMaxEntries);
        return false;
    }
    const uint64_t directoryBytes = static_cast<uint64_t>(header.count) * kRecordSize;
    if (fileSize < kHeaderSize + directoryBytes) {
        *reason = "the pack is truncated: the directory of " + std::to_string(header.count) +
                  " entries (" + std::to_string(directoryBytes) +
                  " bytes) does not fit in the file (" + std::to_string(fileSize) + " bytes)";
        return false;
    }
    return true;
}

// A name as messages show it: printable ASCII as it is, every other byte as \xNN, so a
// damaged directory never puts raw bytes on a terminal or in a message box.
inline std::string escapedName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

inline std::string describeEntry(size_t index, const Record& r) {
    std::string text = "entry " + std::to_string(index + 1);
    if (r.nameLength >= kMinNameLength && r.nameLength <= kMaxNameLength) {
        text += " (\"" + escapedName(recordName(r)) + "\")";
    }
    return text;
}

// The directory is the file's last count * 44 bytes: when a record makes no sense, say where it
// was read from, since a pack cut short reads exactly like this.
inline std::string directoryHint(uint64_t fileSize, size_t count) {
    return " (the directory is read from the last " + std::to_string(count * kRecordSize) +
           " of the file's " + std::to_string(fileSize) +
           " bytes: a truncated or damaged pack reads like this)";
}

// Every record is sound on its own, and the stored sizes add up to the data area exactly.
inline bool checkDirectory(uint64_t fileSize, const std::vector<Record>& records,
                           std::string* reason) {
    uint64_t stored = 0;
    uint64_t decoded = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.nameLength < kMinNameLength || r.nameLength > kMaxNameLength) {
            *reason = describeEntry(i, r) + ": the name length " + std::to_string(r.nameLength) +
                      " is outside " + std::to_string(kMinNameLength) + " to " +
                      std::to_string(kMaxNameLength) + directoryHint(fileSize, records.size());
            return false;
        }
        if (r.size > kMaxEntrySize) {
            *reason = describeEntry(i, r) + ": its size of " + std::to_string(r.size) +
                      " bytes is above the limit of 256 MiB" +
                      directoryHint(fileSize, records.size());
            return false;
        }
        if (r.method == kMethodLzma && r.storedSize < kLzmaHeaderSize) {
            *reason = describeEntry(i, r) + ": the LZMA entry of " + std::to_string(r.storedSize) +
                      " stored bytes is shorter than its " + std::to_string(kLzmaHeaderSize) +
                      "-byte header";
            return false;
        }
        if (r.method != kMethodLzma && r.storedSize < r.size) {
            *reason = describeEntry(i, r) + ": the stored entry holds " +
                      std::to_string(r.storedSize) + " bytes, fewer than its size of " +
                      std::to_string(r.size);
            return false;
        }
        stored += r.storedSize;
        decoded += r.size;
    }
    const uint64_t dataArea = fileSize - kHeaderSize - records.size() * kRecordSize;
    if (stored > dataArea) {
        const uint64_t needed = kHeaderSize + stored + records.size() * kRecordSize;
        *reason = "the pack is truncated: its directory needs a file of " + std::to_string(needed) +
                  " bytes, but the file holds " + std::to_string(fileSize) + " bytes";
        return false;
    }
    if (stored != dataArea) {
        *reason = "the stored sizes add up to " + std::to_string(stored) +
                  " bytes but the data area holds " + std::to_string(dataArea) + " bytes";
        return false;
    }
    if (decoded > kMaxTotalSize) {
        *reason = "the entries' sizes add up to " + std::to_string(decoded) +
                  " bytes, above the limit of 1 GiB for a pack";
        return false;
    }
    return true;
}

}  // namespace lv::pack
