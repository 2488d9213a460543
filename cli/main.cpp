// qlm: the command-line front end of the keymap engine.
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "platform/user_messages.h"

namespace {

const char* kUsage =
    "usage: qlm COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  list [--keymap-dir DIR] [--rebuild]   show the catalogue of installed keymaps\n"
    "\n"
    "Run 'qlm COMMAND --help' for the options of a command.\n";

// A terminal program has no one to press a message box's buttons: the engine's
// messages go to stderr and questions take their default answer (Yes).
qlm::platform::MessageAnswer printMessage(const qlm::platform::UserMessage& message) {
    if (message.caption == "open") {
        std::fprintf(stderr, "qlm: more information: %s\n", message.text.c_str());
        return qlm::platform::MessageAnswer::Ok;
    }
    std::fprintf(stderr, "qlm: %s\n", message.text.c_str());
    return message.kind == qlm::platform::MessageKind::YesNoQuestion ? qlm::platform::MessageAnswer::Yes
                                                                     : qlm::platform::MessageAnswer::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    qlm::platform::setMessageHandler(printMessage);
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    const qlm::cli::Arguments args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "list") return qlm::cli::commandList(args);
    std::cerr << "qlm: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
