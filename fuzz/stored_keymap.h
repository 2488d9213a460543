// The bytes the writer produces for a keymap, for the round-trip checks of the
// fuzz targets; aborts when the writer fails.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/archive.h"
#include "format/kmap_img.h"

inline std::vector<uint8_t> storedKeymap(KMapImg& keymap) {
    qlm::Archive out = qlm::Archive::storeMemory();
    keymap.Serialize(out);
    if (!out.ok()) std::abort();
    return out.bytes();
}
