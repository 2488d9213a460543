// Several threads typing at once, as in a hooked process with one thread per
// window: each converts into its own context through the exported entry point,
// on keymaps that the first conversion loads. Built with ThreadSanitizer
// (QLM_TSAN=ON) this shows unguarded lazy loading and keymap state written
// while converting; in any build it checks that each thread types what it
// would have typed alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "process/process_state.h"
#include "dictionary/dictionary_service.h"
#include "keymap_builder.h"
#include "platform/files.h"
#include "quilmar/exports.h"
#include "settings/settings.h"

namespace qlm {
namespace {

constexpr int kKeymaps = 3;
constexpr int kThreads = 8;

// A keymap with a two-character literal toggle, so that typing it switches
// literal mode on and off.
KMapImg toggleKeymap(int n) {
    KMapImg image = test::sampleKeymap("k" + std::to_string(n), "Hindi");
    image.keyTable["aa"] = test::makeEntry(10, Section::Vowels, u"\u0906");
    image.keyTable["kh"] = test::makeEntry(11, Section::Consonants, u"\u0916");
    image.keyTable[n == 0 ? "##" : "%%"] = test::makeEntry(12, Section::Others, u"\uFFFE");
    return image;
}

// What a window sees: the answers of qlmTranslit for each key typed.
std::u16string typeInto(int keymapId, const std::string& keys) {
    TranslitContext context{};
    context.kmapId = keymapId;
    std::u16string answers;
    for (char key : keys) {
        char one[2] = {key, 0};
        appendInput(context, one);
        int erase = 0;
        QlmWChar output[256] = {};
        const bool converted = qlmTranslit(&context, &erase, output, 0) != 0;
        answers += converted ? u'+' : u'-';
        answers += static_cast<char16_t>(u'0' + erase);
        for (const QlmWChar* c = output; *c != 0; ++c) answers += static_cast<char16_t>(*c);
        answers += u'|';
    }
    destroyHistory(context);
    return answers;
}

std::string keysFor(int thread) {
    static const char* const pieces[] = {"ka", "khaa", "## aa ##", "%%k%%", "a.", " ", "#%", "aak"};
    std::mt19937 random(static_cast<unsigned>(thread));
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += pieces[random() % std::size(pieces)];
    return keys;
}

class ConcurrentTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read once: each case points TMPDIR at a directory of its own.
        static const std::filesystem::path systemTemporary = std::filesystem::temp_directory_path();
        root = systemTemporary / ("qlm-concurrency-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root / "tmp");
        std::filesystem::create_directories(root / "keymaps");
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("QUILMAR_REGISTRY", (root / "settings.reg").c_str(), 1);
        resetProcessStateForTests();
        const std::string directory = (root / "keymaps").string() + platform::pathSeparator();
        for (int n = 0; n < kKeymaps; ++n) {
            KMapImg image = toggleKeymap(n);
            test::writeKeymap(directory + "k" + std::to_string(n) + ".qkm", image);
        }
        ASSERT_TRUE(settings::writeText(settings::kKeymapDirectory, directory));
        ASSERT_TRUE(qlmWriteKMapSummary(directory.c_str()));
        resetProcessStateForTests();  // as a hooked process starts: nothing read, nothing loaded
    }
    void TearDown() override {
        resetProcessStateForTests();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

TEST_F(ConcurrentTypingTest, EachThreadTypesWhatItWouldAlone) {
    std::vector<std::u16string> together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &together] { together[t] = typeInto(t % kKeymaps, keysFor(t)); });
    for (std::thread& thread : threads) thread.join();

    resetProcessStateForTests();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t) + " on keymap " + std::to_string(t % kKeymaps));
        EXPECT_EQ(together[t], typeInto(t % kKeymaps, keysFor(t)));
    }
}

TEST_F(ConcurrentTypingTest, TheMetaphoneKeymapIsLoadedOnceWhoeverAsksFirst) {
    const std::string directory = (root / "keymaps").string() + platform::pathSeparator();
    KMapImg metaphone = test::sampleKeymap("metafone", "");
    metaphone.keyTable["k"] = test::makeEntry(2, Section::Consonants, u"K");
    metaphone.keyTable["a"] = test::makeEntry(1, Section::Vowels, u"");
    test::writeKeymap(directory + dictionary::kMetaphoneFile, metaphone);
    std::vector<KMap*> keymaps(kThreads);
    std::vector<std::optional<std::string>> keys(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &keymaps, &keys] {
            keys[t] = dictionary::metaphoneKey("kaka");
            keymaps[t] = dictionary::metaphoneKeymap();
        });
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(keymaps[0], nullptr);

    resetProcessStateForTests();
    const std::optional<std::string> alone = dictionary::metaphoneKey("kaka");
    ASSERT_TRUE(alone.has_value());
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(keymaps[t], keymaps[0]) << "one metaphone keymap for the process";
        EXPECT_EQ(keys[t], alone);
    }
}

}  // namespace
}  // namespace qlm
