#include "shared_state.h"

namespace qlm::kbd {
namespace {
HANDLE g_mapping = nullptr;
void* g_view = nullptr;
size_t g_viewSize = 0;
}  // namespace

SharedHookState* checkedState(void* view, size_t viewSize) {
    if (view == nullptr || viewSize < sizeof(SharedHookState)) return nullptr;
    auto* state = static_cast<SharedHookState*>(view);
    if (state->layoutVersion.load() != kSharedStateLayout || state->recordSize.load() != sizeof(SharedHookState))
        return nullptr;
    return state;
}

void initialiseState(SharedHookState& state) {
    state.osClass = 0;
    state.trayWindow = 0;
    state.attachWindow = 0;
    state.messageHook = 0;
    state.cbtHook = 0;
    state.threadHooksActive = 0;
    state.hookOwnerProcessId = -1;
    state.enabled = 0;
    state.kmapId = 0;
    state.focusWindow = 0;
    state.kmapCount = 0;
    state.shiftLatched = 0;
    state.altLatched = 0;
    state.recordSize = sizeof(SharedHookState);
    state.layoutVersion = kSharedStateLayout;
}

// Checked at every use: a process that opened the record while its creator was
// still filling it in sees it once the header is written.
SharedHookState* sharedState() { return checkedState(g_view, g_viewSize); }

void openSharedState() {
    if (g_mapping != nullptr) return;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedHookState),
                                        kSharedStateName);
    if (mapping == nullptr) return;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    // The whole view, whatever size its creator gave it; the header check then
    // refuses one too small or of another layout.
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    MEMORY_BASIC_INFORMATION info{};
    if (view == nullptr || VirtualQuery(view, &info, sizeof info) == 0) {
        if (view != nullptr) UnmapViewOfFile(view);
        CloseHandle(mapping);
        return;
    }
    if (created && info.RegionSize >= sizeof(SharedHookState)) initialiseState(*static_cast<SharedHookState*>(view));
    g_mapping = mapping;
    g_view = view;
    g_viewSize = info.RegionSize;
}

void closeSharedState() {
    if (g_view != nullptr) UnmapViewOfFile(g_view);
    if (g_mapping != nullptr) CloseHandle(g_mapping);
    g_view = nullptr;
    g_viewSize = 0;
    g_mapping = nullptr;
}

}  // namespace qlm::kbd
