/*
 * Sends each message or web-page request to the handler set by setMessageHandler, or to the system
 * implementation when none is set.
 */
#include "platform/user_messages.h"

#include <utility>

namespace qlm::platform {

namespace {
MessageHandler& installedHandler() {
    static MessageHandler handler;
    return handler;
}
}  // namespace

void setMessageHandler(MessageHandler handler) { installedHandler() = std::move(handler); }

MessageAnswer showMessage(const std::string& text, const std::string& caption, MessageKind kind) {
    UserMessage message{text, caption, kind};
    if (installedHandler()) return installedHandler()(message);
    return systemShowMessage(message);
}

void openWebPage(const std::string& address) {
    if (installedHandler()) {
        // The handler's answer is discarded here.
        installedHandler()(UserMessage{address, "open", MessageKind::Information});
        return;
    }
    systemOpenWebPage(address);
}

}  // namespace qlm::platform
