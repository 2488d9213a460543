// The one way text is copied into a caller's buffer.
#pragma once

#include <cstddef>
#include <string_view>

namespace qlm {

// Copies at most size-1 characters of text into buffer and always terminates it
// (a buffer of size n holds at most n-1 characters and a 0). Returns false when
// the buffer is null or its size is not positive. Callers then read the buffer
// without risk of running past it.
bool copyToCallerBuffer(std::string_view text, char* buffer, long long size);

}  // namespace qlm
