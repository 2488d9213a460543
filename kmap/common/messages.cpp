#include "common/messages.h"

#include "settings/settings.h"

namespace qlm::messages {

std::string text(int id) {
    switch (id) {
        case kCannotOpenKeymap:
            return "INTERNAL ERROR: Could not open %s while reading key mapping. Please contact technical support.";
        case kProductKey:
            return settings::kProductKey;
        case kMoreThanExpected:
            return "INTERNAL ERROR: Encountered more than expected characters. Please contact technical support.";
        case kKeymapNotLoaded:
            return "This Keymap file (%s) could not be loaded. It is likely that you do not have sufficient rights "
                   "to load it or because there is a version mismatch.";
        case kNewerUniscribeNeeded:
            return "The keymap %s requires a newer version of Uniscribe, the unicode rendering component. Click Yes "
                   "to if you would like to proceed anyway, No to display more information on how this component "
                   "can be updated. Would you like to continue loading this keymap?";
        default:
            return {};
    }
}

std::string format(int id, const std::string& argument) {
    std::string result = text(id);
    const size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, argument);
    return result;
}

platform::MessageAnswer show(int id, const std::string& argument, platform::MessageKind kind) {
    return platform::showMessage(format(id, argument), kCaption, kind);
}

}  // namespace qlm::messages
