// The keymap compiler: a keymap source (.qkt) into a compiled keymap (.qkm).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "format/kmap_img.h"

namespace qlm {

class KeymapCompiler {
public:
    // Compiles the source file and writes the compiled keymap to output
    // (replacing it only once the new file is complete). False on any failure,
    // with the reason in errorText().
    bool compileFile(const std::string& sourcePath, const std::string& outputPath);

    // Reads a whole source into keymap() and runs the continuation and
    // non-separator passes; writes nothing.
    bool compile(std::istream& source);

    const KMapImg& keymap() const { return target_; }
    // The last failure's text (after success it names the last phase run).
    // The exported functions pass it on as the process error text.
    const std::string& errorText() const { return error_; }
    // The source line being read (1-based); 0 outside a compilation's reading phase.
    int lineNumber() const { return line_; }
    // The source line on which the compilation stopped, 0 when it stopped elsewhere.
    int failedLine() const { return failedLine_; }

    // The directive keywords, in the order they are looked up.
    static const std::vector<std::string>& keywords();

private:
    enum class Step { Continue, Stop };
    void reset();
    Step handleLine(const std::string& raw);
    Step handleDirective(const std::string& line);
    Step handleMapping(const std::string& line);
    bool needItems(const std::string& line, size_t count, const char* what);
    void setId(const std::string& value);
    bool continuationPass();
    void nonSeparatorPass();

    KMapImg target_;
    uint32_t section_ = 0;
    uint32_t entryCount_ = 0;
    std::vector<std::string> lastTokens_;
    std::string error_;
    int line_ = 0;
    int failedLine_ = 0;
    bool sawSection_ = false;  // a section keyword was read
};

// The compiler of this process, behind the exported functions.
KeymapCompiler& processCompiler();

// "keys/hindi.qkt" -> "keys/hindi.qkm"; a path without extension gets ".qkm".
std::string compiledPathFor(const std::string& sourcePath);

}  // namespace qlm
