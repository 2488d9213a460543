// The hook library's shared state and control interface, loaded as other
// programs load it. Every test runs in a process of its own (CTest), so each
// loads the library afresh; the library is loaded only when a test asks, so
// that a test can prepare the shared record before it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "quilmar/exports.h"
#include "quilmar/kbd_exports.h"
#include "context_table.h"
#include "key_conversion.h"
#include "shared_state.h"

namespace qlm::kbd {
namespace {

constexpr char kHookedChildArgument[] = "--hook-and-wait";
constexpr wchar_t kChildHookedEvent[] = L"Local\\QuilmarKbdTestChildHooked";

struct HookLibrary {
    HMODULE module = LoadLibraryA("QlmKBD.dll");
    template <typename F>
    F get(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    decltype(&::Hook) hook = get<decltype(&::Hook)>("Hook");
    decltype(&::Unhook) unhook = get<decltype(&::Unhook)>("Unhook");
    decltype(&::QlmSetEnabled) setEnabled = get<decltype(&::QlmSetEnabled)>("QlmSetEnabled");
    decltype(&::QlmIsEnabled) isEnabled = get<decltype(&::QlmIsEnabled)>("QlmIsEnabled");
    decltype(&::QlmSetKMapID) setKMapId = get<decltype(&::QlmSetKMapID)>("QlmSetKMapID");
    decltype(&::QlmGetKMapID) getKMapId = get<decltype(&::QlmGetKMapID)>("QlmGetKMapID");
    decltype(&::QlmSetKMap) setKMap = get<decltype(&::QlmSetKMap)>("QlmSetKMap");
    decltype(&::QlmGetKMap) getKMap = get<decltype(&::QlmGetKMap)>("QlmGetKMap");
    decltype(&::QlmSetKMapCount) setKMapCount = get<decltype(&::QlmSetKMapCount)>("QlmSetKMapCount");
    decltype(&::QlmGetKMapCount) getKMapCount = get<decltype(&::QlmGetKMapCount)>("QlmGetKMapCount");
    decltype(&::SendTrayNotification) sendTrayNotification =
        get<decltype(&::SendTrayNotification)>("SendTrayNotification");
    decltype(&::QlmAttachProcess) attachProcess = get<decltype(&::QlmAttachProcess)>("QlmAttachProcess");

    bool complete() const {
        return module != nullptr && hook && unhook && setEnabled && isEnabled && setKMapId && getKMapId && setKMap &&
               getKMap && setKMapCount && getKMapCount && sendTrayNotification && attachProcess;
    }
};

// A window of this thread that counts the tray notifications it receives.
class TrayWindow {
public:
    TrayWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TrayWindow::procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QlmKbdTestTray";
        RegisterClassW(&windowClass);
        window_ = CreateWindowW(L"QlmKbdTestTray", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                nullptr);
    }
    ~TrayWindow() { DestroyWindow(window_); }
    HWND handle() const { return window_; }
    static int notifications;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kTrayNotifyMessage && wParam == 0 && lParam == kTrayStateChanged) {
            ++notifications;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};
int TrayWindow::notifications = 0;

std::string compiledKeymapDir() { return QLM_COMPILED_KEYMAP_DIR; }

// ---- the header a reader checks before it uses the record

struct HeaderCase {
    const char* name;
    uint32_t layoutVersion;
    uint32_t recordSize;
    size_t viewSize;
    bool usable;
};

TEST(SharedStateHeader, OnlyOurLayoutIsUsed) {
    const HeaderCase cases[] = {
        {"ours", kSharedStateLayout, sizeof(SharedHookState), 4096, true},
        {"exactly the record", kSharedStateLayout, sizeof(SharedHookState), sizeof(SharedHookState), true},
        {"not yet initialised", 0, 0, 4096, false},
        {"another layout", kSharedStateLayout + 1, sizeof(SharedHookState), 4096, false},
        {"a longer record", kSharedStateLayout, sizeof(SharedHookState) + 4, 4096, false},
        {"a shorter record", kSharedStateLayout, sizeof(SharedHookState) - 4, 4096, false},
        {"a view too small", kSharedStateLayout, sizeof(SharedHookState), sizeof(SharedHookState) - 1, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(SharedHookState) unsigned char view[4096] = {};
        auto* state = reinterpret_cast<SharedHookState*>(view);
        state->layoutVersion = c.layoutVersion;
        state->recordSize = c.recordSize;
        EXPECT_EQ(checkedState(view, c.viewSize) != nullptr, c.usable);
    }
    EXPECT_EQ(checkedState(nullptr, 4096), nullptr);
}

TEST(SharedStateHeader, InitialisedRecordHasNoOwnerAndPassesTheCheck) {
    alignas(SharedHookState) unsigned char view[sizeof(SharedHookState)];
    std::memset(view, 0xAB, sizeof view);
    auto* state = reinterpret_cast<SharedHookState*>(view);
    initialiseState(*state);
    ASSERT_EQ(checkedState(view, sizeof view), state);
    EXPECT_EQ(state->hookOwnerProcessId.load(), -1);
    EXPECT_EQ(state->enabled.load(), 0);
    EXPECT_EQ(state->trayWindow.load(), 0u);
    EXPECT_EQ(state->kmapId.load(), 0);
}

// A record of the same name but another layout (another version of the
// hook) is neither read nor written, and no hook is installed on it.
TEST(SharedStateHeader, LibraryRefusesAForeignRecord) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kSharedStateName);
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another process holds the hook's state";
    auto* bytes = static_cast<uint32_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    for (uint32_t i = 0; i < 16; ++i) bytes[i] = 0x1000 + i;  // a layout of its own

    HookLibrary library;
    ASSERT_TRUE(library.complete());
    TrayWindow tray;
    library.setKMapId(7);
    library.setEnabled(1);
    library.setKMapCount(3);
    EXPECT_EQ(library.getKMapId(), 0);
    EXPECT_EQ(library.isEnabled(), 0);
    EXPECT_EQ(library.getKMapCount(), 0);
    EXPECT_EQ(library.hook(tray.handle()), 2u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0x1000 + i) << "word " << i;
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
}

// ---- the window context table

HWND messageWindow(const wchar_t* windowClass) {
    return CreateWindowW(windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TEST(WindowContextTable, RecordsNeverMoveAndFreedSlotsAreReused) {
    TrayWindow registersTheClass;
    WindowContextTable table;
    HWND windows[10];
    WindowContext* contexts[10];
    for (int i = 0; i < 9; ++i) {
        windows[i] = messageWindow(L"QlmKbdTestTray");
        ASSERT_NE(windows[i], nullptr);
        contexts[i] = table.lookup(windows[i]);
        ASSERT_NE(contexts[i], nullptr) << "window " << i;
        EXPECT_EQ(contexts[i]->context.window, handleSlot(windows[i]));
    }
    EXPECT_EQ(table.capacity(), 16u) << "the ninth window adds a block of eight";
    for (int i = 0; i < 9; ++i) EXPECT_EQ(table.lookup(windows[i]), contexts[i]) << "window " << i << " kept its record";

    contexts[2]->context.inputLength = 3;
    table.release(windows[2]);
    EXPECT_EQ(contexts[2]->context.window, 0u);
    EXPECT_EQ(contexts[2]->context.inputLength, 0) << "a freed slot is zeroed";
    windows[9] = messageWindow(L"QlmKbdTestTray");
    EXPECT_EQ(table.lookup(windows[9]), contexts[2]) << "a freed slot is taken before the table grows";

    // A window destroyed without the hook hearing of it leaves its slot free too.
    DestroyWindow(windows[4]);
    HWND another = messageWindow(L"QlmKbdTestTray");
    WindowContext* reused = nullptr;
    for (int i = 0; i < 7 && reused != contexts[4]; ++i) reused = table.lookup(messageWindow(L"QlmKbdTestTray"));
    EXPECT_EQ(reused, contexts[4]);
    EXPECT_EQ(table.capacity(), 16u);
    DestroyWindow(another);
}

TEST(WindowContextTable, ExcludedClassesGetNoContext) {
    WindowContextTable table;
    HWND button = messageWindow(L"Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(table.lookup(button), nullptr);
    HWND edit = messageWindow(L"Edit");
    EXPECT_NE(table.lookup(edit), nullptr);
    EXPECT_EQ(table.lookup(nullptr), nullptr);
    for (const char* name : {"Button", "Menu", "SysListView32", "tty", "ttyGrab", "ConsoleWindowClass"})
        EXPECT_TRUE(isExcludedWindowClass(name)) << name;
    for (const char* name : {"button", "Edit", "", "ConsoleWindowClas"}) EXPECT_FALSE(isExcludedWindowClass(name)) << name;
}

// ---- keystroke conversion

// 255 characters wait and another key comes: what waits is converted first,
// and the new key joins the input instead of being lost (or written past it).
TEST(KeyConversion, FullInputIsConvertedFirstAndTheNewKeyKept) {
    qlmSetRegistryString("KMap Data", compiledKeymapDir().c_str());
    qlmSetOutputOption(0);
    qlmSetDictionaryEnabled(0);
    // As in a hooked application, nothing has read the catalogue before the
    // first key; every language's keymap has k and a.
    ASSERT_EQ(qlmGetKMapCount(), 0);
    WindowContext window{};
    window.context.kmapId = 0;
    std::memset(window.context.input, 'k', kInputCapacity);
    window.context.input[kInputCapacity] = '\0';
    window.context.inputLength = kInputCapacity;

    EXPECT_TRUE(processTypedChar(window, 'a', 0));
    const int32_t length = window.context.inputLength;
    ASSERT_GE(length, 1);
    EXPECT_LE(length, static_cast<int32_t>(kInputCapacity));
    EXPECT_EQ(window.context.input[length - 1], 'a') << "the new key is the last one waiting";
    EXPECT_EQ(window.context.input[length], '\0');
    qlmReleaseContext(&window.context);
}

// A keymap ID this process's catalogue does not have (another installation
// published it, or the catalogue is missing): keys pass, nothing is shown.
TEST(KeyConversion, UnknownKeymapLetsKeysPass) {
    qlmSetRegistryString("KMap Data", compiledKeymapDir().c_str());
    qlmSetOutputOption(0);
    ASSERT_GT(qlmLoadKMaps(nullptr), 0);
    for (int keymapId : {qlmGetKMapCount(), 500, -1}) {
        SCOPED_TRACE(keymapId);
        WindowContext window{};
        window.context.kmapId = keymapId;
        EXPECT_FALSE(processTypedChar(window, 'k', 0));
        const int32_t length = window.context.inputLength;
        EXPECT_EQ(length, 0);
    }
}

// ---- control exports

TEST(ControlExports, ValuesAreStoredAndTheTrayIsToldOfChanges) {
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    TrayWindow tray;
    ASSERT_EQ(library.hook(tray.handle()), 0u);
    TrayWindow::notifications = 0;

    library.setEnabled(1);
    EXPECT_EQ(library.isEnabled(), 1);
    EXPECT_EQ(TrayWindow::notifications, 1);
    library.setKMapId(4);
    EXPECT_EQ(library.getKMapId(), 4);
    EXPECT_EQ(TrayWindow::notifications, 2);
    library.setKMapCount(9);  // the count alone is no change the tray shows
    EXPECT_EQ(library.getKMapCount(), 9);
    EXPECT_EQ(TrayWindow::notifications, 2);
    library.sendTrayNotification();
    EXPECT_EQ(TrayWindow::notifications, 3);
    library.setEnabled(0);
    EXPECT_EQ(library.isEnabled(), 0);
    library.unhook();
    library.setKMapId(5);  // no tray window after Unhook
    EXPECT_EQ(TrayWindow::notifications, 4);
}

TEST(ControlExports, KeymapByStringId) {
    qlmSetRegistryString("KMap Data", compiledKeymapDir().c_str());
    ASSERT_GT(qlmLoadKMaps(nullptr), 1);
    const int tamil = qlmGetKMapID("tamil");
    ASSERT_GT(tamil, 0);
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    TrayWindow tray;
    ASSERT_EQ(library.hook(tray.handle()), 0u);
    TrayWindow::notifications = 0;

    library.setKMap("tamil");
    EXPECT_EQ(library.getKMapId(), tamil);
    char buffer[32] = {};
    EXPECT_EQ(library.getKMap(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "tamil");
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(library.getKMap(small, sizeof small), 3) << "cut to the buffer, terminated";
    EXPECT_EQ(small[3], '\0');

    library.setKMap("no such keymap");
    EXPECT_EQ(library.getKMapId(), 0);
    EXPECT_EQ(TrayWindow::notifications, 2) << "an unknown name still selects (keymap 0) and notifies";
    library.unhook();
}

struct HungTray {
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window = nullptr;
};

DWORD WINAPI runHungTray(void* parameter) {
    auto& hung = *static_cast<HungTray*>(parameter);
    hung.window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetEvent(hung.created);
    WaitForSingleObject(hung.release, INFINITE);  // never pumps its messages
    DestroyWindow(hung.window);
    return 0;
}

DWORD WINAPI enableConversion(void* parameter) {
    static_cast<HookLibrary*>(parameter)->setEnabled(1);
    return 0;
}

// A tray window whose thread no longer answers must not freeze the caller
// (some application's input thread).
TEST(ControlExports, HungTrayDoesNotBlockTheCaller) {
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    HungTray hung;
    HANDLE trayThread = CreateThread(nullptr, 0, runHungTray, &hung, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(hung.created, 30000), WAIT_OBJECT_0);
    ASSERT_EQ(library.hook(hung.window), 0u);

    HANDLE caller = CreateThread(nullptr, 0, enableConversion, &library, 0, nullptr);
    // Far beyond the library's own limit: only a caller that waits for the
    // tray for ever is still waiting then.
    const DWORD waited = WaitForSingleObject(caller, 30000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "QlmSetEnabled waited for the hung tray window";
    EXPECT_EQ(library.isEnabled(), 1);
    SetEvent(hung.release);
    WaitForSingleObject(trayThread, 30000);
    if (waited == WAIT_OBJECT_0) library.unhook();
    CloseHandle(caller);
    CloseHandle(trayThread);
}

// ---- installing the hooks

// A thread of this process hooked on its own: its window hears of changes
// too, until it detaches.
TEST(HookInstallation, AttachedThreadIsNotified) {
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    TrayWindow attached;
    TrayWindow::notifications = 0;
    ASSERT_EQ(library.attachProcess(GetCurrentThreadId(), 1, attached.handle()), 0);
    library.sendTrayNotification();
    EXPECT_EQ(TrayWindow::notifications, 1);
    EXPECT_EQ(library.attachProcess(GetCurrentThreadId(), 0, nullptr), 0);
    library.sendTrayNotification();
    EXPECT_EQ(TrayWindow::notifications, 1) << "no window after detaching";
}

TEST(HookInstallation, HookAndUnhook) {
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    TrayWindow tray;
    EXPECT_EQ(library.hook(nullptr), 0u) << "a null window installs nothing";
    EXPECT_EQ(library.hook(tray.handle()), 0u) << "so the hooks are still free";
    EXPECT_EQ(library.hook(tray.handle()), 1u) << "held by this process now";
    library.unhook();
    EXPECT_EQ(library.hook(tray.handle()), 0u) << "free again after Unhook";
    library.unhook();
}

// The owner ended without Unhook (it crashed or was killed): the next Hook
// takes the hooks over instead of locking the user out for good.
TEST(HookInstallation, TakesOverFromAnOwnerThatEnded) {
    HookLibrary library;
    ASSERT_TRUE(library.complete());
    HANDLE hooked = CreateEventW(nullptr, TRUE, FALSE, kChildHookedEvent);
    ASSERT_NE(hooked, nullptr);
    ResetEvent(hooked);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = std::string("\"") + self + "\" " + kHookedChildArgument;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &child));
    const HANDLE waitFor[] = {hooked, child.hProcess};
    const DWORD which = WaitForMultipleObjects(2, waitFor, FALSE, 60000);
    TrayWindow tray;
    if (which == WAIT_OBJECT_0) {
        EXPECT_EQ(library.hook(tray.handle()), 1u) << "the owner still runs";
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, 60000);
        EXPECT_EQ(library.hook(tray.handle()), 0u) << "the owner ended without Unhook";
        EXPECT_EQ(library.hook(tray.handle()), 1u);
        library.unhook();
    } else {
        ADD_FAILURE() << "the child did not install the hooks";
        TerminateProcess(child.hProcess, 9);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(hooked);
}

// The child of TakesOverFromAnOwnerThatEnded: hooks, says so, waits to be killed.
int hookAndWait() {
    HookLibrary library;
    if (!library.complete()) return 3;
    TrayWindow tray;
    if (library.hook(tray.handle()) != 0) return 4;
    HANDLE hooked = OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildHookedEvent);
    if (hooked == nullptr) return 5;
    SetEvent(hooked);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(50);
    }
}

}  // namespace
}  // namespace qlm::kbd

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], qlm::kbd::kHookedChildArgument) == 0) return qlm::kbd::hookAndWait();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
