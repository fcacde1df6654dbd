// Pictures compared with the references under tests/golden/ (see docs/testing.md).
//
// A picture matches its reference when they have the same size and at most kMaxDifferingShare
// of the pixels have a channel more than kChannelTolerance levels away. llvmpipe draws the same
// bytes run after run on one machine; the tolerance leaves room for another Mesa build
// rounding a shader's result differently or moving an edge by a pixel.
//
// With LV_UPDATE_GOLDEN=1 in the environment the picture is written as the new reference
// instead, and the check passes. On a mismatch or a missing reference the actual picture and a
// difference picture (the actual picture dimmed, green where a pixel differs within the
// tolerance, red beyond it) are written under golden-failures/ in the test's working directory, and
// the failure message names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

constexpr int kChannelTolerance = 8;         // levels of 255, per channel
constexpr double kMaxDifferingShare = 0.01;  // of the picture's pixels

// The reference file for `name` (no extension) under the source tree's tests/golden/.
std::string referencePath(const std::string& name);
// True when LV_UPDATE_GOLDEN=1.
bool updating();

// Empty when `rgba` (width x height, top row first) matches the reference `name`, or when it
// has just been written as the reference; otherwise why not, naming the files written.
std::string compareWithReference(const std::string& name, int width, int height,
                                 const std::vector<uint8_t>& rgba);

}  // namespace golden
