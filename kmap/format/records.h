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

// Form classes: which alternate output of an entry is meant. The comment
// gives the letter that selects the class in a keymap source.
enum class FormClass : uint8_t {
    VowelSign = 1,       // default in section vowels: the vowel's sign after a consonant
    Joined = 2,          // [b], default elsewhere: joined to what follows (a sign before the cluster)
    InCluster = 3,       // [a] a sign after the cluster's first consonant; a consonant after another
    Deferred = 4,        // [A] written after the next key that is no consonant
    BeforeSign = 5,      // [s] a consonant's shape before a vowel sign
    WithAlt = 6,         // [t] typed with Alt held
    WithShift = 7,       // [h] typed with Shift held
    Swapped = 8,         // [w] written before the previous key
    WordEnd = 9,         // [W] at the end of a word
    WordStart = 10,      // [S] at the start of a word
    BeforeCluster = 11,  // [r] in front of the consonant cluster it follows
    AfterConsonant = 12, // [c] replaces the consonant before it
    ShortWordEnd = 13,   // [i] at the end of a word of one letter
};
constexpr uint8_t classCode(FormClass formClass) { return static_cast<uint8_t>(formClass); }

// First units of an output that stand for an action instead of text.
inline constexpr char16_t kLiteralToggleOutput = 0xFFFE;  // literal mode on, and off again
inline constexpr char16_t kRepeatOutput = 0xFFFA;         // the previous key's output again
inline constexpr char16_t kSwallowOutput = 0xFFFD;        // the key is consumed, nothing written
inline constexpr char16_t kNotStandaloneOutput = 0xFFFF;  // output only through a form
// Units from here up are never script text in an output.
inline constexpr char16_t kFirstSpecialOutput = 0xFFF0;

// What the virama does beyond joining consonants; the source letter in brackets.
enum class ViramaMode : uint32_t {
    Unset = 0,
    Normal = 1,          // [n] the keymap's virama is offered to other programs
    S = 2,               // [s] no behaviour of its own in the engine
    RepeatedKey = 3,     // [d] the same key twice in a row gives the virama
    RepeatedOutput = 4,  // [r] the same output twice in a row gives the virama
};

// formTable key: ordinal in bits 16..31, selector in bits 8..15, class in 0..7.
constexpr uint32_t formKey(uint32_t ordinal, uint8_t selector, uint8_t formClass) {
    return (ordinal << 16) | (uint32_t(selector) << 8) | formClass;
}

}  // namespace qlm
