#include "common/bounded_copy.h"

#include <cstring>

namespace qlm {

bool copyToCallerBuffer(std::string_view text, char* buffer, long long size) {
    if (buffer == nullptr || size <= 0) return false;
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

}  // namespace qlm
