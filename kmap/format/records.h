// Fixed-size records stored byte for byte in the engine's files. The structs
// mirror the stored layout (checked below); they are read and written field by
// field in little-endian, never by casting a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quilmar/translit_context.h"

namespace qlm {

class Archive;

enum class Section : uint32_t { Vowels = 1, Consonants = 2, Digits = 3, Others = 4 };

#pragma pack(push, 1)
struct MappingEntry {
    uint32_t ordinal;                   // 1-based, in order of definition over the whole source
    uint32_t section;                   // a Section
    char16_t output[kOutputUnits + 1];  // NUL-terminated
    char continuations[64];             // suffixes extending this key, each NUL-terminated, ended by ""
    char tag[8];                        // NUL-terminated letters
};

struct AlternateForm {
    uint16_t length;  // UTF-16 units in output
    char16_t output[kOutputUnits + 1];
    char tag[8];
};
#pragma pack(pop)

static_assert(sizeof(MappingEntry) == 146);
static_assert(offsetof(MappingEntry, section) == 4);
static_assert(offsetof(MappingEntry, output) == 8);
static_assert(offsetof(MappingEntry, continuations) == 74);
static_assert(offsetof(MappingEntry, tag) == 138);
static_assert(sizeof(AlternateForm) == 76);
static_assert(offsetof(AlternateForm, output) == 2);
static_assert(offsetof(AlternateForm, tag) == 68);

// Stores or loads one record. Loading closes every text field with its
// terminator whatever the file holds, so no reader can run past a field.
void serializeRecord(Archive& ar, MappingEntry& entry);
void serializeRecord(Archive& ar, AlternateForm& form);

// Form classes: which alternate output of an entry is meant.
enum class FormClass : uint8_t {
    VowelDefault = 1,
    Default = 2,
    A = 3,
    CapitalA = 4,
    S = 5,
    T = 6,
    H = 7,
    W = 8,
    CapitalW = 9,
    CapitalS = 10,
    R = 11,
    C = 12,
    I = 13,
};

// formTable key: ordinal in bits 16..31, selector in bits 8..15, class in 0..7.
constexpr uint32_t formKey(uint32_t ordinal, uint8_t selector, uint8_t formClass) {
    return (ordinal << 16) | (uint32_t(selector) << 8) | formClass;
}

}  // namespace qlm
