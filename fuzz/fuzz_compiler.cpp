// The keymap compiler on arbitrary source text. A source that compiles must
// give records whose texts end inside their fields, and a keymap that the
// reader loads back and writes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "format/archive.h"
#include "stored_keymap.h"
#include "compiler/compiler.h"
#include "platform/user_messages.h"

namespace {
template <typename Char, size_t N>
void requireTerminated(const Char (&field)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (field[i] == Char{}) return;
    std::abort();
}

// Suffixes, each terminated, ended by an empty one: all inside the field.
void requireContinuationList(const char (&list)[64]) {
    size_t used = 0;
    while (used < sizeof list && list[used] != '\0') {
        const void* end = std::memchr(list + used, '\0', sizeof list - used);
        if (end == nullptr) std::abort();
        used = static_cast<size_t>(static_cast<const char*>(end) - list) + 1;
    }
    if (used >= sizeof list) std::abort();
}

void requireSound(const qlm::MappingEntry& e) {
    requireTerminated(e.output);
    requireTerminated(e.tag);
    requireContinuationList(e.continuations);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings would go to stderr and flood the run; answer them silently.
    qlm::platform::setMessageHandler([](const qlm::platform::UserMessage&) { return qlm::platform::MessageAnswer::Ok; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
    qlm::KeymapCompiler compiler;
    if (!compiler.compile(source)) return 0;

    KMapImg compiled = compiler.keymap();
    for (const auto& [key, entry] : compiled.keyTable) requireSound(entry);
    for (const auto& [key, entry] : compiled.digitTable) requireSound(entry);
    for (const auto& [key, form] : compiled.formTable) {
        if (form.length > qlm::kOutputUnits) std::abort();
        requireTerminated(form.output);
        requireTerminated(form.tag);
    }
    if (compiled.virama.size() > qlm::kOutputUnits) std::abort();

    const std::vector<uint8_t> bytes = storedKeymap(compiled);
    qlm::Archive in = qlm::Archive::loadMemory(bytes.data(), bytes.size());
    KMapImg loaded;
    loaded.Serialize(in);
    if (!in.ok()) std::abort();
    if (storedKeymap(loaded) != bytes) std::abort();
    return 0;
}
