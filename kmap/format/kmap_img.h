// KMapImg: the serialisable content of a keymap, and its compiled file format.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/records.h"

namespace qlm {
class Archive;
}

class KMapImg;

// Keys are looked up by string_view while matching typed input, without
// building a string for every length tried.
struct KeyTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using KeyTable = std::unordered_map<std::string, qlm::MappingEntry, KeyTextHash, std::equal_to<>>;

// Run-time class information: name, schema and a way to make an empty instance.
struct KMapRuntimeClass {
    const char* className;
    unsigned schema;
    KMapImg* (*createObject)();
};

// Output encodings, in the order their codes are stored.
enum class Encoding : uint32_t { Unicode = 0, Itrans = 1, Ascii = 2, Iscii = 3, Rts = 4, Utf8 = 5 };
inline constexpr uint32_t kEncodingCount = 6;
// "Unicode", "ITRANS", "ASCII", "ISCII", "RTS", "UTF-8"; empty for a code outside the list.
const char* encodingDisplayName(uint32_t code);

class KMapImg {
public:
    KMapImg() = default;
    virtual const KMapRuntimeClass* GetRuntimeClass() const;
    virtual ~KMapImg();
    // Stores or loads the compiled keymap file; the one reader and writer.
    virtual void Serialize(qlm::Archive& ar);

    static const KMapRuntimeClass runtimeClass;

    // Ids are kept to this many characters (the catalogue's field, less its terminator).
    static constexpr size_t kMaxIdLength = 31;

    // The version text every file is written with.
    static constexpr const char* kFileVersion = "1.5";

    KeyTable keyTable;
    std::unordered_map<int32_t, qlm::MappingEntry> digitTable;
    std::unordered_map<uint32_t, qlm::AlternateForm> formTable;
    std::string name;
    std::string id;
    std::string language;
    std::string scheme;
    std::string fontName;
    std::string icon1, icon2;
    std::string nonSeparators;
    std::vector<std::string> noFormatApps, htmlFormatApps, rtfFormatApps;
    std::u16string virama;  // at most 32 units
    uint32_t viramaMode = 1;
    uint32_t encoding = 0;
    uint32_t fontSize = 0;
    uint8_t altUsed = 0;
    uint8_t othersHaveForms = 0;
    uint8_t valid = 1;
    std::string notice;
    std::string platform;
    std::string uniscribe;

    // Version text of the file last loaded (not stored: the writer always writes kFileVersion).
    std::string loadedVersion;

    // The form of class formClass for the entry with this ordinal: a form whose
    // selector occurs in selectors wins (earlier characters first), else the
    // unselected form; null when there is none.
    const qlm::AlternateForm* findForm(uint32_t ordinal, std::string_view selectors, uint8_t formClass) const;
};

namespace qlm {

// Compares version texts as up to three decimal numbers split at "." and "-"
// (missing numbers count 0): negative, zero or positive like strcmp.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace qlm
