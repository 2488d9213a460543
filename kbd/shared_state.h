// The record every process that has the hook loaded shares: a named file
// mapping in the session's Local\ namespace, created by the first process that
// loads the library. Every field is an aligned 32-bit slot (window and hook
// handles as 32-bit values, no pointers), so that a 64-bit build of the hook
// can share it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qlm::kbd {

inline constexpr wchar_t kSharedStateName[] = L"Local\\QuilmarHookState";
inline constexpr uint32_t kSharedStateLayout = 1;

using Slot = std::atomic<uint32_t>;
using SignedSlot = std::atomic<int32_t>;
static_assert(Slot::is_always_lock_free && SignedSlot::is_always_lock_free);

struct SharedHookState {
    // Header, checked before any other field is used; written last by the creator.
    Slot layoutVersion;
    Slot recordSize;

    SignedSlot osClass;
    Slot trayWindow;
    Slot attachWindow;
    Slot messageHook;
    Slot cbtHook;
    Slot threadHooksActive;
    SignedSlot hookOwnerProcessId;  // -1: no system-wide hooks
    SignedSlot enabled;
    SignedSlot kmapId;
    Slot focusWindow;
    SignedSlot kmapCount;
    Slot shiftLatched;
    Slot altLatched;
};
static_assert(sizeof(SharedHookState) == 60);
static_assert(offsetof(SharedHookState, osClass) == 8);
static_assert(offsetof(SharedHookState, hookOwnerProcessId) == 32);
static_assert(offsetof(SharedHookState, altLatched) == 56);

// The record in a view of viewSize bytes when its header says it is ours; null
// for a view too small, of another layout or not yet initialised.
SharedHookState* checkedState(void* view, size_t viewSize);
// The fields a freshly created record starts with, header last.
void initialiseState(SharedHookState& state);

// This process's view of the record, or null (mapping failed, foreign header).
SharedHookState* sharedState();
void openSharedState();
void closeSharedState();

inline uint32_t handleSlot(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }
template <typename Handle>
Handle handleFrom(uint32_t slot) {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(slot));
}

}  // namespace qlm::kbd
