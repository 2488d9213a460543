// The engine's string table and the message boxes that show its entries.
#pragma once

#include <string>

#include "platform/user_messages.h"

namespace qlm::messages {

enum Id : int {
    kCannotOpenKeymap = 10001,
    kProductKey = 10003,
    kMoreThanExpected = 10004,
    kKeymapNotLoaded = 10005,
    kNewerUniscribeNeeded = 10006,
};

// The text of a string-table entry; empty for an unknown id.
std::string text(int id);

// The entry with %s replaced by argument (inserted literally, never interpreted
// as a format).
std::string format(int id, const std::string& argument);

// The caption of the engine's message boxes.
inline constexpr const char* kCaption = "Quilmar";

// Web page shown to users whose shaping library is too old for a keymap.
inline constexpr const char* kUniscribeUpdatePage = "https://learn.microsoft.com/windows/win32/intl/uniscribe";

platform::MessageAnswer show(int id, const std::string& argument, platform::MessageKind kind);

}  // namespace qlm::messages
