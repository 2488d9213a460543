#include "format/load_checks.h"


#include "format/kmap_img.h"
#include "common/messages.h"
#include "settings/settings.h"
#include "settings/system_level.h"

namespace qlm {

namespace {
using platform::MessageAnswer;
using platform::MessageKind;

bool olderThan(const platform::FileVersion& installed, const std::string& required) {
    const std::string have =
        std::to_string(installed.major) + "." + std::to_string(installed.minor) + "." + std::to_string(installed.build);
    return compareVersions(have, required) < 0;
}

// False when the keymap needs a newer shaping library and that is to stop it.
bool shapingLibraryAccepted(const KMapImg& keymap, const std::string& path) {
    if (keymap.uniscribe.empty()) return true;
    // An unreadable version is unknown, not old: only a library known to be
    // older than the keymap needs is reported.
    const auto installed = shapingLibraryVersion();
    if (!installed || !olderThan(*installed, keymap.uniscribe)) return true;
    if (settings::uniscribeWarningOn()) {
        if (messages::show(messages::kNewerUniscribeNeeded, path, MessageKind::YesNoQuestion) == MessageAnswer::Yes)
            return true;
        platform::openWebPage(messages::kUniscribeUpdatePage);
        return false;
    }
    return !settings::skipKeymapsOn();
}
}  // namespace

bool passLoadChecks(const KMapImg& keymap, const std::string& path) {
    const bool shapingOk = shapingLibraryAccepted(keymap, path);
    const bool platformOk = keymap.platform.empty() || systemLevel() >= platformLevel(keymap.platform);
    if (!keymap.notice.empty()) platform::showMessage(keymap.notice, messages::kCaption, MessageKind::Information);
    if (shapingOk && platformOk) return true;
    // A keymap skipped for its shaping library by the user's setting goes quietly.
    if (!(!shapingOk && settings::skipKeymapsOn()))
        messages::show(messages::kKeymapNotLoaded, path, MessageKind::Warning);
    return false;
}

}  // namespace qlm
