// qlm list: the catalogue as a table.
//
// Without options it shows what the product itself sees: the catalogue of the
// keymap directory setting, read from the summary file (built first when
// missing). --rebuild rebuilds the summary from the directory first.
// --keymap-dir DIR shows the keymaps of another directory without touching the
// summary file that running programs share.
#include <iostream>
#include <optional>

#include "catalogue/catalogue.h"
#include "commands.h"
#include "quilmar/exports.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "table.h"

namespace qlm::cli {

namespace {
const char* kListUsage =
    "usage: qlm list [--keymap-dir DIR] [--rebuild]\n"
    "\n"
    "Shows the installed keymaps: keymap ID, string ID, language, title and path.\n"
    "  --keymap-dir DIR  list the compiled keymaps (*.qkm) in DIR instead of the\n"
    "                    keymap directory setting (\"KMap Data\"); the shared\n"
    "                    summary file is left as it is\n"
    "  --rebuild         rebuild the summary file from the keymap directory first\n";

void printCatalogue() {
    Table table({"ID", "String ID", "Language", "Title", "Path"});
    for (int id = 0; id < catalogue::count(); ++id)
        if (const auto e = catalogue::entry(id))
            table.add({std::to_string(e->keymapId), e->stringId, e->language, e->title, e->path});
    table.print(std::cout);
}
}  // namespace

int openCatalogue(const std::optional<std::string>& directory, bool rebuild) {
    if (directory) {
        if (!platform::isDirectory(*directory)) return fail(1, "no such directory: " + *directory);
        // A catalogue of this process alone: the exports would rewrite the
        // summary file that running programs share.
        if (!catalogue::useDirectory(*directory)) return fail(1, "no compiled keymaps (*.qkm) in " + *directory);
        return 0;
    }
    const std::string settingDirectory = settings::keymapDirectory();
    if (settingDirectory.empty())
        return fail(1, "the keymap directory is not set (setting \"KMap Data\") and no keymaps came with qlm; "
                       "use --keymap-dir DIR");
    if (rebuild && !qlmWriteKMapSummary(settingDirectory.c_str()))
        return fail(1, "could not rebuild the catalogue from " + settingDirectory);
    if (qlmLoadKMaps(nullptr) == 0) return fail(1, "no keymaps could be catalogued from " + settingDirectory);
    return 0;
}

int fail(int code, const std::string& message) {
    std::cerr << "qlm: " << message << '\n';
    return code;
}

int commandList(const Arguments& args) {
    std::optional<std::string> directory;
    bool rebuild = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kListUsage;
            return 0;
        } else if (args[i] == "--keymap-dir" && i + 1 < args.size()) {
            directory = args[++i];
        } else if (args[i] == "--rebuild") {
            rebuild = true;
        } else {
            std::cerr << "qlm list: unexpected argument '" << args[i] << "'\n" << kListUsage;
            return 2;
        }
    }

    if (const int failed = openCatalogue(directory, rebuild)) return failed;
    printCatalogue();
    return 0;
}

}  // namespace qlm::cli
