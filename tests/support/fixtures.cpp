/*
 * Reads mesh fixtures from the source tree in binary mode; the byte version copies the string
 * version's result, so an unreadable file is reported by the same non-fatal expectation.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace lv::test {

std::string meshFixture(const std::string& name) {
    std::ifstream in(std::string(LV_SOURCE_DIR) + "/tests/fixtures/mesh/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> meshFixtureBytes(const std::string& name) {
    const std::string text = meshFixture(name);
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace lv::test
