/*
 * Gives each test its own root under the system temporary directory, points the process's
 * temporary directory at that root's "tmp", empties the settings store and resets process-wide
 * state and overrides, then deletes all of it again in TearDown. SetUp also installs a message
 * handler that appends every user message to messages, so tests read what would have been shown
 * instead of seeing boxes. systemTemporaryDirectory has to be read before the first SetUp
 * redirects TMP, TEMP or TMPDIR, or it would return a previous test's directory.
 */
#include "fresh_process_test.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "process/process_state.h"
#include "platform/files.h"
#include "settings/system_level.h"

#if defined(_WIN32)
#include <windows.h>
#include <shlwapi.h>
#endif

namespace qlm::test {

namespace {
#if defined(_WIN32)
// The product key below the store's root for tests (QUILMAR_REGISTRY_ROOT, set by
// CTest; a key of its own when the tests run by hand), never the one of a real
// installation.
std::string testProductKey() {
    char root[256];
    // A result of 0 means the variable is unset; a result of at least sizeof root is the size the
    // buffer would need, so the value is not in root and counts as unset too.
    const DWORD length = GetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", root, sizeof root);
    if (length == 0 || length >= sizeof root) {
        // Setting the variable makes later calls in this process take the branch below and return
        // the same key; if it cannot be set, the process aborts.
        if (!SetEnvironmentVariableA("QUILMAR_REGISTRY_ROOT", "Software\\QuilmarTest")) std::abort();
        return "Software\\QuilmarTest\\Software\\Quilmar";
    }
    // For example, QUILMAR_REGISTRY_ROOT "Software\\X" gives the key
    // "Software\\X\\Software\\Quilmar".
    return std::string(root, length) + "\\Software\\Quilmar";
}
#endif

void clearSettingsStore(const std::filesystem::path& root) {
#if defined(_WIN32)
    (void)root;
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, testProductKey().c_str());
#else
    // Outside Windows the store is a file under the test's new root, so it does not exist when the
    // test begins and goes away with the root.
    setenv("QUILMAR_REGISTRY", (root / "settings.reg").string().c_str(), 1);
#endif
}

void pointTemporaryDirectoryAt(const std::filesystem::path& tmp) {
#if defined(_WIN32)
    SetEnvironmentVariableA("TMP", tmp.string().c_str());
    SetEnvironmentVariableA("TEMP", tmp.string().c_str());
#else
    setenv("TMPDIR", tmp.string().c_str(), 1);
#endif
}
}  // namespace

// Read once, before any test points the temporary directory at its own root.
const std::filesystem::path& systemTemporaryDirectory() {
    // The static is filled on the first call, which SetUp makes before redirecting the temporary
    // directory; later calls return that cached path.
    static const std::filesystem::path path = std::filesystem::temp_directory_path();
    return path;
}

void FreshProcessTest::SetUp() {
    std::random_device seed;
    // Two random values keep roots apart between tests and runs, e.g. "qlm-test-3051-77".
    root = systemTemporaryDirectory() /
           ("qlm-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(root / "tmp");
    pointTemporaryDirectoryAt(root / "tmp");
    clearSettingsStore(root);
    resetProcessStateForTests();
    overrideSystemLevelForTests(std::nullopt);
    overrideShapingLibraryVersionForTests(std::nullopt);
    // The lambda captures this, so TearDown removes it first; Yes/No questions get
    // answerToQuestions and every other kind gets Ok.
    platform::setMessageHandler([this](const platform::UserMessage& message) {
        messages.push_back(message);
        return message.kind == platform::MessageKind::YesNoQuestion ? answerToQuestions : platform::MessageAnswer::Ok;
    });
}

void FreshProcessTest::TearDown() {
    platform::setMessageHandler({});
    resetProcessStateForTests();
    overrideSystemLevelForTests(std::nullopt);
    overrideShapingLibraryVersionForTests(std::nullopt);
#if defined(_WIN32)
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, testProductKey().c_str());
#endif
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing, and the code
    // does not check it.
    std::filesystem::remove_all(root, ignored);
}

std::string FreshProcessTest::dir(const std::string& name) {
    std::filesystem::create_directories(root / name);
    // The trailing separator lets callers append a file name directly, as in dir("keymaps") +
    // "x.qkm".
    return (root / name).string() + platform::pathSeparator();
}

std::string FreshProcessTest::path(const std::string& relative) const { return (root / relative).string(); }

std::vector<std::string> FreshProcessTest::messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qlm::test
