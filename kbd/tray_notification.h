#pragma once

namespace qlm::kbd {

// Tells the tray window (and the attached window) that the state changed. A
// window that does not answer within a short time is skipped: the caller is
// some application's input thread.
void notifyTray();

}  // namespace qlm::kbd
