// Little-endian fields of stored records. The get* functions that read text
// fields always leave the last element zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qlm {

// Writes the low byte first: 0x1234 is stored as 34 12.
inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void putUnits(uint8_t* p, const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) putU16(p + 2 * i, units[i]);
}
// count must be at least 1, since units[count - 1] is always written. The last unit read is
// replaced by the terminator, so a field holds at most count - 1 characters.
inline void getUnits(const uint8_t* p, char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) units[i] = getU16(p + 2 * i);
    units[count - 1] = u'\0';
}

// Copies exactly count bytes and adds no terminator.
inline void putChars(uint8_t* p, const char* chars, size_t count) { std::memcpy(p, chars, count); }
// The same rule as getUnits: count must be at least 1, and the last byte copied becomes '\0'.
inline void getChars(const uint8_t* p, char* chars, size_t count) {
    std::memcpy(chars, p, count);
    chars[count - 1] = '\0';
}

}  // namespace qlm
