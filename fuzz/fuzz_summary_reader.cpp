// The summary file reader on arbitrary bytes. Callers read the entries' texts
// as C strings, so each must end inside its field; and what loads must store
// and load again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "format/archive.h"
#include "catalogue/catalogue.h"

namespace {
template <size_t N>
void requireTerminated(const char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

std::vector<uint8_t> stored(std::map<int32_t, qlm::CatalogueEntry>& entries) {
    qlm::Archive out = qlm::Archive::storeMemory();
    qlm::catalogue::serializeSummary(out, entries);
    if (!out.ok()) std::abort();
    return out.bytes();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qlm::Archive in = qlm::Archive::loadMemory(data, size);
    std::map<int32_t, qlm::CatalogueEntry> entries;
    qlm::catalogue::serializeSummary(in, entries);
    if (!in.ok()) return 0;

    for (const auto& [id, e] : entries) {
        if (e.keymapId != id) std::abort();
        requireTerminated(e.stringId);
        requireTerminated(e.language);
        requireTerminated(e.title);
        requireTerminated(e.path);
    }

    const std::vector<uint8_t> once = stored(entries);
    qlm::Archive again = qlm::Archive::loadMemory(once.data(), once.size());
    std::map<int32_t, qlm::CatalogueEntry> reloaded;
    qlm::catalogue::serializeSummary(again, reloaded);
    if (!again.ok()) std::abort();
    if (stored(reloaded) != once) std::abort();
    return 0;
}
