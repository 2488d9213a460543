// KMap: a keymap loaded from its compiled file, with the load checks applied.
#pragma once

#include <cstdint>
#include <string>

#include "kmap_img.h"
#include "qlm_api.h"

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
    // unregistered keymap belongs to the caller.
    static KMap* LoadKMap(const char* path, QlmBool unregistered);

    // Number of KMap instances alive in this process.
    static int liveCount();

    std::string fileName;
    // Engine state shared by all callers of this keymap: the literal-mode
    // toggle key last matched (its length and first character).
    uint8_t literalToggleLength = 0;
    char literalToggleFirst = 0;
    // ID of the keymap's language in the dictionary's language table; 0 unknown.
    int32_t dictionaryLanguage = 0;
};
