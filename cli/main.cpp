// qlm: the command-line front end of the keymap engine.
#include <cstdio>
#include <functional>
#include <iostream>

#include "commands.h"
#include "platform/user_messages.h"
#include "settings/settings.h"
#include "shipped_keymaps.h"

namespace {

const char* kUsage =
    "usage: qlm COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  list [--keymap-dir DIR] [--rebuild]   show the catalogue of installed keymaps\n"
    "  compile SOURCE... [-o OUTPUT]         compile keymap sources (.qkt) into .qkm files\n"
    "  info FILE.qkm                         show a compiled keymap's attributes and tables\n"
    "  translit -k CHAIN [TEXT...]           convert text (or standard input) through keymaps\n"
    "  chart KEYMAP [--html] [-o FILE]       which keys produce which letters\n"
    "  dict SUBCOMMAND                       the word dictionary: init, import, check, suggest, alternates\n"
    "\n"
    "Run 'qlm COMMAND --help' for the options of a command; 'qlm --version' for\n"
    "the version. Without the keymap directory setting (\"KMap Data\") and\n"
    "--keymap-dir, the keymaps shipped with qlm are used.\n";

// A function-local static holds the location callback that setMessageLocation writes and
// printMessage reads. It stays empty until a command sets one.
std::function<std::string()>& messageLocation() {
    static std::function<std::string()> location;
    return location;
}

// A terminal program has no one to press a message box's buttons: the engine's
// messages go to stderr and questions take their default answer (Yes).
qlm::platform::MessageAnswer printMessage(const qlm::platform::UserMessage& message) {
    // A message captioned "open" is always printed as a pointer to more information, never as a
    // warning, even while a location is set.
    if (message.caption == "open") {
        std::fprintf(stderr, "qlm: more information: %s\n", message.text.c_str());
        return qlm::platform::MessageAnswer::Ok;
    }
    // The callback is called again for each message, so the warning carries the position current
    // at that moment. An unset callback, or one that returns empty, gives the plain "qlm:" prefix.
    const std::string location = messageLocation() ? messageLocation()() : std::string();
    if (!location.empty()) {
        std::fprintf(stderr, "%s: warning: %s\n", location.c_str(), message.text.c_str());
    } else {
        std::fprintf(stderr, "qlm: %s\n", message.text.c_str());
    }
    // Yes/no questions are answered Yes. Every other kind of message gets Ok.
    return message.kind == qlm::platform::MessageKind::YesNoQuestion ? qlm::platform::MessageAnswer::Yes
                                                                     : qlm::platform::MessageAnswer::Ok;
}

}  // namespace

void qlm::cli::setMessageLocation(std::function<std::string()> location) { messageLocation() = std::move(location); }
// Installs printMessage as the engine's handler again. It is used at startup, and by commands
// after they have installed a silent handler of their own.
void qlm::cli::printEngineMessages() { qlm::platform::setMessageHandler(printMessage); }

int main(int argc, char** argv) {
    // The handler is set before any other work, so that messages from any later step reach stderr.
    qlm::cli::printEngineMessages();
    // With no command given, the usage goes to stderr and the exit code is 2, the code for wrong
    // usage.
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    // The arguments passed on to a command leave out both the program name and the command itself.
    const qlm::cli::Arguments args(argv + 2, argv + argc);
    // Asking for help prints the usage to stdout and exits 0. A mistake prints it to stderr
    // instead.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version" || command == "-V") {
        std::cout << "qlm " QLM_PRODUCT_VERSION "\n";
        return 0;
    }
    // Like the tray program, qlm finds the keymaps that came with it.
    qlm::settings::setShippedKeymapDirectory(qlm::cli::shippedKeymapFolder());
    // The shipped folder is recorded after the help and version checks, so those return without
    // searching the disk. It may be empty when no shipped keymaps are found.
    if (command == "list") return qlm::cli::commandList(args);
    if (command == "compile") return qlm::cli::commandCompile(args);
    if (command == "info") return qlm::cli::commandInfo(args);
    if (command == "translit") return qlm::cli::commandTranslit(args);
    if (command == "chart") return qlm::cli::commandChart(args);
    if (command == "dict") return qlm::cli::commandDict(args);
    // An unrecognised command exits 2 and prints the full usage after the message.
    std::cerr << "qlm: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
