#include "format/kmap_img.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/archive.h"
#include "common/utf8.h"
#include "quilmar/translit_context.h"

using qlm::Archive;
using qlm::ArchiveError;

const KMapRuntimeClass KMapImg::runtimeClass{"KMapImg", 1, []() -> KMapImg* { return new KMapImg(); }};

const KMapRuntimeClass* KMapImg::GetRuntimeClass() const { return &runtimeClass; }

KMapImg::~KMapImg() = default;

const char* encodingDisplayName(uint32_t code) {
    static constexpr std::array<const char*, kEncodingCount> kNames = {"Unicode", "ITRANS", "ASCII",
                                                                       "ISCII",   "RTS",    "UTF-8"};
    return code < kNames.size() ? kNames[code] : "";
}

namespace qlm {

namespace {
std::array<uint32_t, 3> versionNumbers(std::string_view text) {
    std::array<uint32_t, 3> numbers{0, 0, 0};
    size_t field = 0;
    size_t pos = 0;
    while (field < numbers.size() && pos <= text.size()) {
        const size_t end = text.find_first_of(".-", pos);
        const std::string_view part = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        uint64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') break;  // a number is its leading digits, as atoi reads it
            value = value * 10 + uint64_t(c - '0');
            if (value > UINT32_MAX) value = UINT32_MAX;
        }
        numbers[field++] = static_cast<uint32_t>(value);
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return numbers;
}
}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
    const auto x = versionNumbers(a), y = versionNumbers(b);
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

namespace {
void serializeFlag(Archive& ar, uint8_t& flag) {
    uint32_t stored = flag ? 1 : 0;
    ar.u32(stored);
    flag = stored != 0;
}

void serializeTextList(Archive& ar, std::vector<std::string>& list) {
    uint32_t n = static_cast<uint32_t>(list.size());
    ar.u32(n);
    if (ar.isStoring()) {
        for (std::string& item : list) ar.text(item);
        return;
    }
    list.clear();
    // Each text takes at least one byte: a count beyond the remaining input is corrupt.
    if (n > ar.remaining()) ar.fail(ArchiveError::Truncated);
    for (uint32_t i = 0; i < n && ar.ok(); ++i) {
        std::string item;
        ar.text(item);
        if (ar.ok()) list.push_back(std::move(item));
    }
}

// Stores or loads one table: a count, then per entry its key and its record.
template <typename Map, typename KeyIo, typename Keep>
void serializeTable(Archive& ar, Map& table, size_t smallestEntryBytes, KeyIo keyIo, Keep keep) {
    uint32_t n = static_cast<uint32_t>(table.size());
    ar.count(n);
    if (ar.isStoring()) {
        // In key order, so that the same keymap gives the same bytes on every
        // build and every run whatever the hash table's iteration order.
        std::vector<typename Map::value_type*> entries;
        entries.reserve(table.size());
        for (auto& entry : table) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (auto* entry : entries) {
            auto keyCopy = entry->first;
            keyIo(ar, keyCopy);
            serializeRecord(ar, entry->second);
        }
        return;
    }
    table.clear();
    if (uint64_t(n) * smallestEntryBytes > ar.remaining()) ar.fail(ArchiveError::Truncated);
    for (uint32_t i = 0; i < n && ar.ok(); ++i) {
        typename Map::key_type key{};
        typename Map::mapped_type record{};
        keyIo(ar, key);
        serializeRecord(ar, record);
        if (ar.ok() && keep(key)) table.insert_or_assign(std::move(key), record);
    }
}
}  // namespace

}  // namespace qlm

void KMapImg::Serialize(Archive& ar) {
    std::string version = ar.isStoring() ? kFileVersion : "";
    ar.text(version);
    if (!ar.isStoring()) {
        loadedVersion = version;
        if (!ar.ok()) return;
        if (version != kFileVersion && qlm::compareVersions(version, kFileVersion) < 0) {
            ar.fail(ArchiveError::VersionTooOld);
            return;
        }
    }

    ar.text(name);
    ar.text(id);
    // The catalogue keeps 31 characters of an id: a keymap is registered under
    // the same cut id it is listed and looked up by.
    if (!ar.isStoring() && id.size() > kMaxIdLength) id.resize(kMaxIdLength);
    ar.text(language);
    ar.text(scheme);
    ar.text(fontName);
    ar.u32(fontSize);
    ar.text(icon1);
    ar.text(icon2);
    ar.text(nonSeparators);

    std::string viramaUtf8 = ar.isStoring() ? qlm::utf16ToUtf8(virama) : "";
    ar.text(viramaUtf8);
    if (!ar.isStoring()) {
        virama = qlm::utf8ToUtf16(viramaUtf8);
        if (virama.size() > qlm::kOutputUnits) virama.resize(qlm::kOutputUnits);
    }

    ar.u32(viramaMode);
    ar.u32(encoding);
    qlm::serializeFlag(ar, altUsed);
    qlm::serializeFlag(ar, othersHaveForms);
    qlm::serializeTextList(ar, noFormatApps);
    qlm::serializeTextList(ar, htmlFormatApps);
    qlm::serializeTextList(ar, rtfFormatApps);

    // A key longer than the pending input can never match: it is read past and
    // nothing is built for it, so a file costs only what can be used.
    const auto typable = [](const std::string& key) { return key.size() <= qlm::kInputCapacity; };
    const auto any = [](const auto&) { return true; };
    qlm::serializeTable(ar, keyTable, 1 + sizeof(qlm::MappingEntry), [](Archive& a, std::string& key) { a.text(key); },
                        typable);
    qlm::serializeTable(ar, digitTable, 4 + sizeof(qlm::MappingEntry), [](Archive& a, int32_t& key) { a.i32(key); }, any);
    qlm::serializeTable(ar, formTable, 4 + sizeof(qlm::AlternateForm), [](Archive& a, uint32_t& key) { a.u32(key); }, any);

    // Files from 1.4 on carry four reserved texts and the load requirements
    // (compared byte for byte, so a "1.10" file has the shorter layout).
    if (ar.isStoring() || version.compare("1.4") >= 0) {
        for (int i = 0; i < 4; ++i) {
            std::string reserved;
            ar.text(reserved);
        }
        ar.text(notice);
        ar.text(platform);
        ar.text(uniscribe);
    }

    // Both layouts: a keymap that loads must be one that loads again once written.
    if (!ar.isStoring() && ar.ok() && encoding >= kEncodingCount) ar.fail(ArchiveError::BadContent);
}

const qlm::AlternateForm* KMapImg::findForm(uint32_t ordinal, std::string_view selectors, uint8_t formClass) const {
    for (char selector : selectors) {
        if (selector == '\0') break;
        auto it = formTable.find(qlm::formKey(ordinal, static_cast<uint8_t>(selector), formClass));
        if (it != formTable.end()) return &it->second;
    }
    auto it = formTable.find(qlm::formKey(ordinal, 0, formClass));
    return it != formTable.end() ? &it->second : nullptr;
}
