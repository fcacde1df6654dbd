// Files of tests/fixtures/, read whole. A file that cannot be read fails the calling test and
// gives empty contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lv::test {

// tests/fixtures/mesh/<name>
std::string meshFixture(const std::string& name);
std::vector<uint8_t> meshFixtureBytes(const std::string& name);

}  // namespace lv::test
