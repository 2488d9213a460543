// Helpers of the engine on the conversion record (the record itself is public:
// quilmar/translit_context.h).
#pragma once

#include <string>

#include "format/records.h"
#include "quilmar/translit_context.h"

namespace qlm {

// Text of a record's output (up to its terminator). Records are packed, so their
// output fields may sit at odd addresses: they are read and written unit by
// unit through the record, never through a reference to the field.
template <typename Record>
std::u16string outputOf(const Record& record) {
    std::u16string text;
    for (size_t i = 0; i < kOutputUnits && record.output[i] != u'\0'; ++i) text.push_back(record.output[i]);
    return text;
}
// Sets a record's output, cut to 32 units, the rest zero.
template <typename Record>
void setOutputOf(Record& record, std::u16string_view text) {
    for (size_t i = 0; i <= kOutputUnits; ++i) record.output[i] = i < text.size() && i < kOutputUnits ? text[i] : u'\0';
}

}  // namespace qlm
