// Exported keymap compilation.
#include <cstring>

#include "common/bounded_copy.h"
#include "common/error_text.h"
#include "compiler/compiler.h"
#include "quilmar/exports.h"

using namespace qlm;

// Returns 1 only when compiling succeeded. The error text is set on every path.
QLM_EXPORT int QLM_API qlmTxt2Bin(const char* sourcePath, const char* outputPath) {
    if (sourcePath == nullptr || outputPath == nullptr) {
        setErrorText("Error: No keymap source or output given");
        return 0;
    }
    const bool compiled = processCompiler().compileFile(sourcePath, outputPath);
    // The compiler's text replaces the last error even on success, so a stale message does not
    // linger.
    setErrorText(processCompiler().errorText());
    return compiled ? 1 : 0;
}

QLM_EXPORT int QLM_API qlmProcessFile(const char* sourcePath) {
    if (sourcePath == nullptr) return qlmTxt2Bin(nullptr, nullptr);
    // The output path is derived from the source path.
    return qlmTxt2Bin(sourcePath, compiledPathFor(sourcePath).c_str());
}

// The rest of the buffer is cleared, as callers of the bounded copy expect.
QLM_EXPORT char* QLM_API qlmGetErrorString(char* buffer, int size) {
    // When the copy fails, the buffer is returned without the zero fill.
    if (!copyToCallerBuffer(errorText(), buffer, size)) return buffer;
    const size_t used = std::strlen(buffer);
    std::memset(buffer + used, 0, static_cast<size_t>(size) - used);
    return buffer;
}
