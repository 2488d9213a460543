// Reads the hand-written byte fixtures: hex bytes, "00*N" for N zero bytes,
// "#" comments to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qlm::test {

std::vector<uint8_t> hexFixture(const std::string& name);

}  // namespace qlm::test
