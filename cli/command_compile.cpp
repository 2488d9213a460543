// qlm compile: keymap sources into compiled keymaps, with located messages.
#include <iostream>

#include "commands.h"
#include "compiler/compiler.h"

namespace qlm::cli {

namespace {
// Printed for --help and after any argument error.
const char* kCompileUsage =
    "usage: qlm compile SOURCE... [-o OUTPUT]\n"
    "\n"
    "Compiles each keymap source (.qkt) into a compiled keymap beside it (same\n"
    "name, extension .qkm), or into OUTPUT when one source is given with -o.\n"
    "Errors and warnings name the source file and line.\n";

// A one-line size summary printed after each successful compile, e.g. "40 keys, 10 digits, 12
// forms".
std::string summary(const KMapImg& keymap) {
    return std::to_string(keymap.keyTable.size()) + " keys, " + std::to_string(keymap.digitTable.size()) +
           " digits, " + std::to_string(keymap.formTable.size()) + " forms";
}

// What a source leaves unset that the catalogue and the options need.
void warnAboutMissingAttributes(const std::string& source, const KMapImg& keymap) {
    // The pairs hold references to the keymap's own strings, so they stay valid only while that
    // keymap does.
    const std::pair<const std::string&, const char*> attributes[] = {
        {keymap.id, "id"}, {keymap.name, "name"}, {keymap.language, "language"}};
    for (const auto& [value, keyword] : attributes)
        if (value.empty()) std::cerr << source << ": warning: the source sets no " << keyword << " (#" << keyword << " = ...)\n";
}
}  // namespace

// Compiles every source in turn, continues after a failure and returns 1 if any source failed.
int commandCompile(const Arguments& args) {
    std::vector<std::string> sources;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kCompileUsage;
            return 0;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::cerr << "qlm compile: unexpected option '" << args[i] << "'\n" << kCompileUsage;
            return 2;
        } else {
            sources.push_back(args[i]);
        }
    }
    // With more than one source, -o is rejected because all of them would be written to the one
    // output.
    if (sources.empty() || (!output.empty() && sources.size() > 1)) {
        std::cerr << kCompileUsage;
        return 2;
    }

    KeymapCompiler& compiler = processCompiler();
    int failures = 0;
    for (const std::string& source : sources) {
        const std::string target = output.empty() ? compiledPathFor(source) : output;
        // The callback reads compiler.lineNumber() whenever a message is emitted, so messages
        // raised while compiling name "source:line".
        setMessageLocation([&] { return source + ":" + std::to_string(compiler.lineNumber()); });
        const bool ok = compiler.compileFile(source, target);
        // Cleared before the next step, because the callback refers to this loop's source and
        // would otherwise label later messages with a stale location.
        setMessageLocation({});
        if (!ok) {
            // A line of 0 or less gives an error with no line part, e.g. "x.qkt: ...".
            const int line = compiler.failedLine();
            std::cerr << source << (line > 0 ? ":" + std::to_string(line) : std::string()) << ": "
                      << compiler.errorText() << '\n';
            ++failures;
            continue;
        }
        // Only a successful compile is checked for a missing id, name and language. These are
        // warnings and do not change the exit code.
        warnAboutMissingAttributes(source, compiler.keymap());
        std::cout << source << " -> " << target << " (" << summary(compiler.keymap()) << ")\n";
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace qlm::cli
