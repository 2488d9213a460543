/*
 * Shows messages with MessageBoxA and opens pages with ShellExecuteA, mapping each MessageKind to
 * an icon and button set and each pressed button back to a MessageAnswer.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/user_messages.h"

namespace qlm::platform {

namespace {
UINT boxStyle(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning: return MB_ICONWARNING | MB_OK;
        case MessageKind::Information: return MB_ICONINFORMATION | MB_OK;
        case MessageKind::Exclamation: return MB_ICONEXCLAMATION | MB_OK;
        case MessageKind::YesNoQuestion: return MB_ICONQUESTION | MB_YESNO;
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer; a
    // plain OK box is shown.
    return MB_OK;
}
}  // namespace

MessageAnswer systemShowMessage(const UserMessage& message) {
    switch (MessageBoxA(nullptr, message.text.c_str(), message.caption.c_str(), boxStyle(message.kind))) {
        case IDYES: return MessageAnswer::Yes;
        case IDNO: return MessageAnswer::No;
        case IDOK: return MessageAnswer::Ok;
        default:
            // The box could not be shown: a question nobody saw is not agreed to.
            return message.kind == MessageKind::YesNoQuestion ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

void systemOpenWebPage(const std::string& address) {
    // The result is not checked, so a page that fails to open goes unreported.
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace qlm::platform
