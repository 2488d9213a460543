// The compiled keymap reader on arbitrary bytes. Whatever loads must store and
// load again to the same bytes: a keymap the engine accepts is one it can write.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/archive.h"
#include "format/kmap_img.h"
#include "stored_keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qlm::Archive in = qlm::Archive::loadMemory(data, size);
    KMapImg first;
    first.Serialize(in);
    if (!in.ok()) return 0;

    const std::vector<uint8_t> once = storedKeymap(first);
    qlm::Archive again = qlm::Archive::loadMemory(once.data(), once.size());
    KMapImg second;
    second.Serialize(again);
    if (!again.ok()) std::abort();
    if (storedKeymap(second) != once) std::abort();
    return 0;
}
