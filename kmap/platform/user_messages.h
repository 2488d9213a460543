// Messages to the user, and opening a web page for them.
//
// Windows: MessageBoxA and ShellExecuteA. POSIX: the text goes to stderr and the
// default button is the answer. Tests on both builds install a recorder instead,
// because a modal box would stop a test for ever.
#pragma once

#include <functional>
#include <string>

namespace qlm::platform {

enum class MessageKind { Warning, Information, Exclamation, YesNoQuestion };

enum class MessageAnswer { Ok, Yes, No };

struct UserMessage {
    std::string text;
    std::string caption;
    MessageKind kind;
};

// Shows the message (modal) and returns the button pressed.
MessageAnswer showMessage(const std::string& text, const std::string& caption, MessageKind kind);

// Opens an address in the user's browser.
void openWebPage(const std::string& address);

// Replaces the operating system's message box and browser. The handler answers
// each message; openWebPage calls with kind Information and the address as text
// and caption "open". Passing empty functions restores the system's behaviour.
using MessageHandler = std::function<MessageAnswer(const UserMessage&)>;
void setMessageHandler(MessageHandler handler);

// Implemented per platform; called when no handler is installed.
MessageAnswer systemShowMessage(const UserMessage& message);
void systemOpenWebPage(const std::string& address);

}  // namespace qlm::platform
