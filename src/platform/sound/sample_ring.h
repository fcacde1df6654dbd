// A single-producer, single-consumer ring of interleaved 16-bit samples.
//
// The decoder thread writes, the output (the device callback or the silent output thread)
// reads. Storage is allocated once at construction; write and read never allocate and never
// lock, so the device callback can read without waiting on the decoder.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lv::sound {

class SampleRing {
public:
    // Capacity is rounded up to a power of two samples.
    explicit SampleRing(size_t capacitySamples) {
        size_t capacity = 1;
        while (capacity < capacitySamples) capacity <<= 1;
        buffer_.assign(capacity, 0);
        mask_ = capacity - 1;
    }

    size_t capacity() const { return buffer_.size(); }
    size_t readAvailable() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
    }
    size_t writeAvailable() const { return capacity() - readAvailable(); }

    // Producer side: copies up to `count` samples, returns how many were taken.
    size_t write(const int16_t* source, size_t count) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        count = std::min(count, capacity() - (head - tail));
        const size_t start = head & mask_;
        const size_t first = std::min(count, capacity() - start);
        std::memcpy(buffer_.data() + start, source, first * sizeof(int16_t));
        std::memcpy(buffer_.data(), source + first, (count - first) * sizeof(int16_t));
        head_.store(head + count, std::memory_order_release);
        return count;
    }

    // Consumer side: moves up to `count` samples into `destination` (or drops them when it is
    // null), returns how many were moved.
    size_t read(int16_t* destination, size_t count) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        count = std::min(count, head - tail);
        if (destination) {
            const size_t start = tail & mask_;
            const size_t first = std::min(count, capacity() - start);
            std::memcpy(destination, buffer_.data() + start, first * sizeof(int16_t));
            std::memcpy(destination + first, buffer_.data(), (count - first) * sizeof(int16_t));
        }
        tail_.store(tail + count, std::memory_order_release);
        return count;
    }

private:
    std::vector<int16_t> buffer_;
    size_t mask_ = 0;
    std::atomic<size_t> head_{0};  // samples ever written
    std::atomic<size_t> tail_{0};  // samples ever read
};

}  // namespace lv::sound
