/*
 * Stores and loads the two fixed-size records through a byte buffer the size of the packed struct,
 * placing each field at its offsetof position with the put and get helpers. Storing fills the
 * buffer and then passes it to ar.block in one call; loading reads the whole buffer first, then
 * decodes each field and bounds what the file may have left open.
 */
#include "format/records.h"

#include "format/archive.h"
#include "format/byte_order.h"

namespace qlm {

void serializeRecord(Archive& ar, MappingEntry& e) {
    // Zero-filled, so any byte that no put call writes is stored as zero.
    uint8_t raw[sizeof(MappingEntry)] = {};
    if (ar.isStoring()) {
        putU32(raw + offsetof(MappingEntry, ordinal), e.ordinal);
        putU32(raw + offsetof(MappingEntry, section), e.section);
        // kOutputUnits + 1 covers the terminator slot, 33 units in all.
        putUnits(raw + offsetof(MappingEntry, output), e.output, kOutputUnits + 1);
        putChars(raw + offsetof(MappingEntry, continuations), e.continuations, sizeof e.continuations);
        putChars(raw + offsetof(MappingEntry, tag), e.tag, sizeof e.tag);
        ar.block(raw, sizeof raw);
        return;
    }
    ar.block(raw, sizeof raw);
    e.ordinal = getU32(raw + offsetof(MappingEntry, ordinal));
    e.section = getU32(raw + offsetof(MappingEntry, section));
    getUnits(raw + offsetof(MappingEntry, output), e.output, kOutputUnits + 1);
    getChars(raw + offsetof(MappingEntry, continuations), e.continuations, sizeof e.continuations);
    getChars(raw + offsetof(MappingEntry, tag), e.tag, sizeof e.tag);
    // The continuation list ends with an empty string: two zero bytes at least.
    e.continuations[sizeof e.continuations - 2] = '\0';
}

void serializeRecord(Archive& ar, AlternateForm& f) {
    uint8_t raw[sizeof(AlternateForm)] = {};
    if (ar.isStoring()) {
        putU16(raw + offsetof(AlternateForm, length), f.length);
        putUnits(raw + offsetof(AlternateForm, output), f.output, kOutputUnits + 1);
        putChars(raw + offsetof(AlternateForm, tag), f.tag, sizeof f.tag);
        ar.block(raw, sizeof raw);
        return;
    }
    ar.block(raw, sizeof raw);
    f.length = getU16(raw + offsetof(AlternateForm, length));
    getUnits(raw + offsetof(AlternateForm, output), f.output, kOutputUnits + 1);
    getChars(raw + offsetof(AlternateForm, tag), f.tag, sizeof f.tag);
    // A stored length above 32 is cut to 32, so a reader taking length units from output stays
    // inside its 33 units.
    if (f.length > kOutputUnits) f.length = kOutputUnits;
}

}  // namespace qlm
