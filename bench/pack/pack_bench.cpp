// Decoding a pack of 20 MB of mixed data (text, mesh-like floats, noise): the show's reader
// against `xz -d --format=lzma` on the very same LZMA streams, both pinned to one core, in
// interleaved rounds; then the reader's peak memory, measured in a fresh process.
//
//   pack_bench [WORK_DIR]        (default: ./pack_bench_work)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../bench_rounds.h"
#include "pack/pack_writer.h"
#include "resources/pack_format.h"
#include "resources/resource_pack.h"
#include "support/xorshift.h"

// Generates ten compressible entries, writes them as one pack, and cuts the stored streams out
// into .lzma files so that xz decodes the same bytes as ResourcePack. Both decoders are then timed
// in turns on one core. Last, the program starts itself again with --read, and that child prints
// its peak memory for the parent to parse. The order matters: the pack is written before the
// process is pinned, and the files must exist before the timed rounds.
std::string baseDirectory;  // the show's; unused here

namespace {

namespace fs = std::filesystem;
using namespace lv::pack;

constexpr int kEntries = 10;
constexpr size_t kEntryBytes = 2 * 1000 * 1000;  // 10 x 2 MB = 20 MB

using lv::test::nextRandom;

// One entry: runs of text, floats and noise in turn (about 45 %, 40 %, 15 %), so every entry
// is worth compressing and every byte of the pack goes through the LZMA decoder.
std::vector<uint8_t> mixedEntry(uint32_t seed) {
    static const char* words[] = {
        "float4",   "g_mWorldView", "technique", "pass", "vertex", "normal",
        "texture",  "sampler",      "return",    "mul(", ");",     "lerp",
        "saturate", "0.25",         "1.0",       "\n",   "{",      "}",
        "city",     "the",          "of",        "light"};
    std::vector<uint8_t> out;
    out.reserve(kEntryBytes);
    // The multiplication binds tighter than the OR, so the seed is spread over the word first and
    // the lowest bit is then set. That keeps the state from being zero, a value a xorshift
    // generator cannot leave.
    uint32_t state = seed * 2654435761u | 1u;
    uint32_t vertex = 0;
    while (out.size() < kEntryBytes) {
        // A run aims at 4096 to 20479 bytes. Its kind is drawn once for the whole run: 0 to 8
        // gives text, 9 to 16 floats, 17 to 19 noise.
        const size_t run = 4096 + nextRandom(&state) % 16384;
        const uint32_t kind = nextRandom(&state) % 20;
        for (size_t i = 0; i < run && out.size() < kEntryBytes;) {
            if (kind < 9) {
                const char* w = words[nextRandom(&state) % std::size(words)];
                for (; *w != 0 && out.size() < kEntryBytes; ++w, ++i) out.push_back(*w);
                out.push_back(' ');
                ++i;
            } else if (kind < 17) {
                // The vertex counter carries on across runs, so the floats follow one smooth wave
                // with a jitter below 1/16 on top, much like neighbouring mesh coordinates.
                const float f = std::sin(static_cast<float>(vertex++) * 0.003f) * 25.0f +
                                static_cast<float>(nextRandom(&state) % 256) / 4096.0f;
                uint8_t b[4];
                std::memcpy(b, &f, 4);
                out.insert(out.end(), b, b + 4);
                i += 4;
            } else {
                out.push_back(static_cast<uint8_t>(nextRandom(&state) >> 24));
                ++i;
            }
        }
    }
    // Trims the overshoot: the space after a word can land one byte past the end, and a four-byte
    // float up to three.
    out.resize(kEntryBytes);
    return out;
}

// Pid 0 means the calling thread. Threads and child processes created afterwards inherit the mask,
// while threads already running keep theirs.
void pinToOneCore(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// On Linux ru_maxrss is in KiB and is a high-water mark, so the difference of two calls is how far
// the peak rose between them.
long maxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before anything else, so that the child allocates none of the benchmark's own
    // buffers ahead of its first reading.
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        // Child mode: read the pack once, report peak RSS before and after (KiB).
        const long before = maxRssKiB();
        ResourcePack pack(argv[2]);
        uint64_t sum = 0;
        // Uses the last byte of each entry, and printing the sum keeps these reads from being
        // optimised away. An empty entry has no last byte, since size - 1 would wrap around.
        for (const PackEntry& e : pack.entries) sum += e.size != 0 ? e.data[e.size - 1] : 0;
        std::printf("%ld %ld %llu\n", before, maxRssKiB(), static_cast<unsigned long long>(sum));
        return 0;
    }
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("pack_bench_work");
    fs::create_directories(work);

    std::vector<PackInput> inputs;
    uint64_t total = 0;
    for (int i = 0; i < kEntries; ++i) {
        inputs.push_back({"mixed" + std::to_string(i) + ".bin", mixedEntry(i + 1), false});
        total += inputs.back().bytes.size();
    }
    const std::string packPath = (work / "bench.salad").string();
    std::printf("writing %d entries, %.1f MB of mixed data ...\n", kEntries, total / 1e6);
    std::string error;
    if (!writePack(packPath, inputs, &error)) {
        std::fprintf(stderr, "pack_bench: %s\n", error.c_str());
        return 1;
    }

    // The same stored bytes as .lzma files for xz: alone header + raw stream.
    std::vector<uint8_t> file(fs::file_size(packPath));
    {
        std::ifstream in(packPath, std::ios::binary);
        in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::string xzFiles;
    // The streams are taken as lying back to back after the header, in record order, so the offset
    // advances by each stored size.
    uint64_t offset = kHeaderSize;
    uint64_t stored = 0;
    size_t largestStored = 0;
    for (int i = 0; i < kEntries; ++i) {
        // The records are the last kEntries * kRecordSize bytes of the file: i = 0 starts ten
        // records before the end, i = 9 one record before it.
        const Record r = decodeRecord(file.data() + file.size() - (kEntries - i) * kRecordSize);
        // xz could not read an entry kept uncompressed, and the two sides would no longer decode
        // the same streams.
        if (r.method != kMethodLzma) {
            std::fprintf(stderr, "pack_bench: entry %d was stored, not LZMA\n", i);
            return 1;
        }
        const fs::path lz = work / ("entry" + std::to_string(i) + ".lzma");
        // The stream closes at the end of each pass, so the file is flushed before xz opens it.
        std::ofstream out(lz, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data() + offset), r.storedSize);
        offset += r.storedSize;
        stored += r.storedSize;
        largestStored = std::max<size_t>(largestStored, r.storedSize);
        xzFiles += " '" + lz.string() + "'";
    }
    std::printf("pack: %.2f MB stored (ratio %.3f), largest entry %.2f MB stored\n\n", stored / 1e6,
                static_cast<double>(stored) / total, largestStored / 1e6);

    // Writing may use several cores; decoding, on both sides, uses this one.
    const int cpu = sched_getcpu() >= 0 ? sched_getcpu() : 0;
    pinToOneCore(cpu);

    // Warm the page cache for both sides.
    std::system(("cat '" + packPath + "'" + xzFiles + " > /dev/null").c_str());

    // Ours and xz take turns over the rounds, so the shared machine's load reaches both alike.
    constexpr int kRounds = 5;
    // Starts at the expected size and changes only on a mismatch, so one bad round is still seen
    // after the last one. xzStatus keeps a failure in the same way.
    uint64_t produced = total;
    int xzStatus = 0;
    // One xz process decodes all ten files to standard output, and -c leaves the inputs in place
    // for the next round.
    const std::string xz =
        "taskset -c " + std::to_string(cpu) + " xz -d --format=lzma -c" + xzFiles + " > /dev/null";
    const auto samples =
        bench::interleave(kRounds, {[&] {
                                        return bench::timeMs([&] {
                                                   uint64_t bytes = 0;
                                                   // The pack is built and destroyed inside the timed
                                                   // lambda, so opening the file and freeing the memory
                                                   // count too. Dividing by 1000 turns the sample into
                                                   // seconds.
                                                   ResourcePack pack(packPath);
                                                   for (const PackEntry& e : pack.entries)
                                                       bytes += e.size;
                                                   if (bytes != total)
                                                       produced = bytes;
                                               }) /
                                               1000.0;
                                    },
                                    [&] {
                                        return bench::timeMs([&] {
                                                   // This sample includes starting the shell, taskset
                                                   // and xz.
                                                   const int status = std::system(xz.c_str());
                                                   if (status != 0)
                                                       xzStatus = status;
                                               }) /
                                               1000.0;
                                    }});
    if (xzStatus != 0 || produced != total) {
        std::fprintf(stderr, "pack_bench: xz failed (%d) or the reader produced %llu bytes\n",
                     xzStatus, static_cast<unsigned long long>(produced));
        return 1;
    }
    const bench::Figures ours = bench::figuresOf(samples[0]);
    const bench::Figures theirs = bench::figuresOf(samples[1]);
    std::printf(
        "decode, one core (cpu %d), %d interleaved rounds, %.1f MB out; MB/s at the best "
        "and the median run:\n",
        cpu, kRounds, total / 1e6);
    // The shortest time gives the best rate: 20 MB in 0.5 s is 40 MB/s.
    std::printf("  ResourcePack         %8.1f / %8.1f MB/s  (%.3f / %.3f s, file read included)\n",
                total / 1e6 / ours.min, total / 1e6 / ours.median, ours.min, ours.median);
    std::printf("  xz -d --format=lzma  %8.1f / %8.1f MB/s  (%.3f / %.3f s, to /dev/null)\n",
                total / 1e6 / theirs.min, total / 1e6 / theirs.median, theirs.min, theirs.median);
    // Above 1 the reader is faster: 0.8 s for xz against 0.5 s for the reader gives 1.60.
    std::printf("  ratio ours / xz      %8.2f (medians)\n\n", theirs.median / ours.median);

    // Peak memory in a fresh process, so nothing of this one's buffers is counted.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    FILE* child = popen(("'" + self + "' --read '" + packPath + "'").c_str(), "r");
    long before = 0;
    long after = 0;
    unsigned long long check = 0;
    // The three numbers match the printf of the child mode, so the two formats must change
    // together. A child that fails to start or stops early yields fewer than three.
    if (child == nullptr || std::fscanf(child, "%ld %ld %llu", &before, &after, &check) != 3) {
        std::fprintf(stderr, "pack_bench: the memory probe failed\n");
        return 1;
    }
    pclose(child);
    const double grew = (after - before) / 1024.0;
    std::printf("reader peak memory (max RSS growth while reading): %.1f MiB\n", grew);
    // These are binary units, unlike the MB above: 20,000,000 bytes show as 19.1 MiB. The budget
    // allows for all decoded data plus one compressed entry held at the same time.
    std::printf("  decoded size %.1f MiB + largest stored entry %.1f MiB = %.1f MiB budget\n",
                total / 1048576.0, largestStored / 1048576.0, (total + largestStored) / 1048576.0);
    return 0;
}
