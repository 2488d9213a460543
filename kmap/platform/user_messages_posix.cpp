#include <cstdio>

#include "platform/user_messages.h"

namespace qlm::platform {

// No one can press a button here: the message is written to stderr and the
// default button (Yes, or OK) is the answer.
MessageAnswer systemShowMessage(const UserMessage& message) {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    return message.kind == MessageKind::YesNoQuestion ? MessageAnswer::Yes : MessageAnswer::Ok;
}

void systemOpenWebPage(const std::string& address) {
    std::fprintf(stderr, "More information: %s\n", address.c_str());
}

}  // namespace qlm::platform
