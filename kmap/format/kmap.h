// KMap: a keymap loaded from its compiled file, with the load checks applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/kmap_img.h"
#include "quilmar/qlm_api.h"

// KMap, KMapImg, their Serialize and KMap::LoadKMap stand outside the qlm
// namespace on purpose: QlmKMap.dll exports LoadKMap under its C++ name
// (_ZN4KMap8LoadKMapEPKci with this compiler), and callers built with the same
// compiler link against that name. Renaming the class, the member or moving
// them into a namespace changes the exported symbol and breaks those callers.
class KMap : public KMapImg {
public:
    // Loads the compiled file at path and applies the load checks; valid is 0
    // after any failure (the user has then been told why).
    explicit KMap(const std::string& path);
    ~KMap() override;
    KMap(const KMap&) = delete;
    KMap& operator=(const KMap&) = delete;

    // Constructs a KMap from path; null when it is not valid. Unless
    // unregistered is set, the keymap is recorded in the registry of loaded
    // keymaps under its id (replacing an earlier one) and owned by it; an
    // unregistered keymap belongs to the caller. Defined by the layer that
    // loads keymaps (catalogue/loaded_keymaps.cpp), which also starts the
    // dictionary for the first keymap of the process.
    static KMap* LoadKMap(const char* path, QlmBool unregistered);

    // Number of KMap instances alive in this process.
    static int liveCount();
    // Whether no other KMap was alive when this one was constructed.
    bool cameFirst() const { return cameFirst_; }
    // Run when the last live KMap is destroyed (the dictionary closes its
    // connection then); any thread may install it, null removes it.
    static void whenLastGone(void (*action)());

    // A loaded keymap is shared by every thread of the process and is not
    // changed after loading: what one typing needs lives in its context.
    std::string fileName;
    // ID of the keymap's language in the dictionary's language table; 0 unknown.
    // Set while loading, before the keymap is handed out.
    int32_t dictionaryLanguage = 0;

    // The keys whose output is the literal-mode toggle, longest first.
    const std::vector<std::string>& literalToggleKeys() const { return literalToggleKeys_; }

    // Lookups the engine makes for every key typed.
    const qlm::MappingEntry* findKey(std::string_view key) const {
        auto it = keyTable.find(key);
        return it == keyTable.end() ? nullptr : &it->second;
    }
    // The longest key at the front of input; its length goes to keyLength.
    const qlm::MappingEntry* longestKeyAt(std::string_view input, size_t& keyLength) const;
    const qlm::MappingEntry* entryByOrdinal(uint32_t ordinal) const;
    // findForm, answered at once for the many entries without a form of that class.
    const qlm::AlternateForm* formFor(uint32_t ordinal, std::string_view selectors, uint8_t formClass) const {
        const uint32_t slot = ordinal & 0xFFFF;
        if (slot >= formClasses_.size() || formClass >= 16 || (formClasses_[slot] & (1u << formClass)) == 0)
            return nullptr;
        return findForm(ordinal, selectors, formClass);
    }
    // Length of the longest key: no longer text at the front of the input can match.
    size_t maxKeyLength() const { return maxKeyLength_; }

private:
    void buildIndexes();
    // Keys as a trie, so that finding the longest key at the front of the
    // input costs one step per character of that key.
    struct KeyNode {
        const qlm::MappingEntry* entry = nullptr;
        std::vector<std::pair<unsigned char, uint32_t>> children;  // sorted by character
    };
    std::vector<KeyNode> keyNodes_;
    uint32_t rootChildren_[256] = {};  // node index + 1 for each first character, 0 none
    size_t maxKeyLength_ = 0;
    std::vector<std::string> literalToggleKeys_;
    bool cameFirst_ = false;
    std::vector<uint16_t> formClasses_;  // by ordinal: a bit for each class it has a form of
    std::unordered_map<uint32_t, const qlm::MappingEntry*> byOrdinal_;
};
