// Exported catalogue maintenance.
#include "catalogue/catalogue.h"
#include "quilmar/exports.h"
#include "format/kmap.h"

using namespace qlm;

QLM_EXPORT QlmBool QLM_API qlmWriteKMapSummary(const char* directory) {
    return directory != nullptr && catalogue::rebuild(directory);
}

QLM_EXPORT QlmBool QLM_API qlmLoadKMapSummary(const char*) { return catalogue::readSummary(); }

QLM_EXPORT int QLM_API qlmLoadKMaps(const char* languageFilter) { return catalogue::makeAvailable(languageFilter); }

QLM_EXPORT QlmDword QLM_API qlmKMapLastModified() { return catalogue::summaryModified(); }

// The text returned lives as long as the keymap, which the registry keeps until
// the library is unloaded.
QLM_EXPORT const char* QLM_API qlmLoadKMap(const char* path) {
    KMap* keymap = KMap::LoadKMap(path, false);
    return keymap != nullptr ? keymap->id.c_str() : nullptr;
}

QLM_EXPORT int QLM_API qlmGetKMapCount() { return catalogue::count(); }
