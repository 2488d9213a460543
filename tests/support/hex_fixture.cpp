/*
 * Parses a fixture file from QLM_FIXTURE_DIR into bytes, line by line; a missing file records a
 * non-fatal failure and yields no bytes.
 */
#include "hex_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qlm::test {

std::vector<uint8_t> hexFixture(const std::string& name) {
    std::ifstream in(std::string(QLM_FIXTURE_DIR) + "/" + name);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Everything from the first '#' onward is dropped before splitting the line on whitespace.
        std::istringstream tokens(line.substr(0, line.find('#')));
        std::string token;
        while (tokens >> token) {
            const size_t star = token.find('*');
            const unsigned value = std::stoul(token.substr(0, star), nullptr, 16);
            // "00*4" gives value 0 repeated 4 times; "ff" gives one 0xFF byte. A token that is not
            // hex makes stoul throw.
            const size_t repeat = star == std::string::npos ? 1 : std::stoul(token.substr(star + 1));
            bytes.insert(bytes.end(), repeat, static_cast<uint8_t>(value));
        }
    }
    return bytes;
}

}  // namespace qlm::test
