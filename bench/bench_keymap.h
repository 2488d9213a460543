// The benchmark keymap and texts, shared by the benchmark programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "format/kmap.h"

namespace qlm::bench {

// Compiles bench/devanagari_bench.qkt into a temporary file and loads it,
// registered and catalogued so that whole-text conversion finds it by name.
KMap& benchKeymap();
inline constexpr const char* kBenchKeymapId = "bench-deva";

// Latin text of about size bytes: ITRANS words and punctuation, one line per
// sentence.
std::string latinText(size_t size);

// The words typed in the keystroke benchmark.
const std::vector<std::string>& typedWords();

}  // namespace qlm::bench
