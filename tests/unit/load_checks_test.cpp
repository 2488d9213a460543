// What a keymap requires of the system that loads it: shaping library version,
// platform, and the notice shown on every load.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "process/process_state.h"
#include "fresh_process_test.h"
#include "keymap_builder.h"
#include "format/kmap.h"
#include "catalogue/loaded_keymaps.h"
#include "common/messages.h"
#include "settings/settings.h"
#include "settings/system_level.h"

namespace qlm {
namespace {

using platform::MessageAnswer;
using platform::MessageKind;

class LoadChecksTest : public test::FreshProcessTest {
protected:
    // Every call overwrites the same req.qkm file, changing only the requirements and the notice.
    std::string writeRequiring(const std::string& uniscribe, const std::string& platformName,
                               const std::string& notice = "") {
        KMapImg keymap = test::sampleKeymap("req", "Hindi");
        keymap.uniscribe = uniscribe;
        keymap.platform = platformName;
        keymap.notice = notice;
        const std::string file = path("req.qkm");
        test::writeKeymap(file, keymap);
        return file;
    }
};

TEST_F(LoadChecksTest, ShapingLibraryVersionAgainstTheSettingsAndTheAnswer) {
    struct Case {
        const char* name;
        std::optional<platform::FileVersion> installed;
        bool warning;
        bool skip;
        MessageAnswer answer;
        bool loads;
        bool asked;
        bool notLoadedShown;
        bool pageOpened;
    };
    // The required version is 1.500.0, so old falls below it and current above it.
    const platform::FileVersion old{1, 420, 2600}, current{1, 626, 7601};
    // An unknown installed version passes without a question. With the warning on, the user is
    // asked: Yes loads, No refuses and opens the update page, and the not-loaded message appears
    // only with skip off. With the warning off, skip on refuses quietly and skip off loads.
    const Case cases[] = {
        {"current library", current, true, true, MessageAnswer::Yes, true, false, false, false},
        {"unknown version passes", std::nullopt, true, true, MessageAnswer::No, true, false, false, false},
        {"old, user accepts", old, true, true, MessageAnswer::Yes, true, true, false, false},
        {"old, user declines, skip on", old, true, true, MessageAnswer::No, false, true, false, true},
        {"old, user declines, skip off", old, true, false, MessageAnswer::No, false, true, true, true},
        {"old, no warning, skip on", old, false, true, MessageAnswer::Yes, false, false, false, false},
        {"old, no warning, skip off", old, false, false, MessageAnswer::Yes, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overrideShapingLibraryVersionForTests(c.installed);
        settings::writeNumber(settings::kUniscribeWarning, c.warning ? 1 : 0);
        settings::writeNumber(settings::kSkipKeymaps, c.skip ? 1 : 0);
        // This sets the fixture's reply to every yes/no question in the case.
        answerToQuestions = c.answer;
        messages.clear();
        const std::string file = writeRequiring("1.500.0", "");
        KMap* k = KMap::LoadKMap(file.c_str(), true);
        EXPECT_EQ(k != nullptr, c.loads);
        delete k;

        bool asked = false, notLoaded = false, page = false;
        for (const auto& m : messages) {
            asked |= m.kind == MessageKind::YesNoQuestion &&
                     m.text == messages::format(messages::kNewerUniscribeNeeded, file);
            notLoaded |= m.text == messages::format(messages::kKeymapNotLoaded, file);
            // Opening the update page is recorded as a message with the caption "open".
            page |= m.caption == "open" && m.text == messages::kUniscribeUpdatePage;
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(notLoaded, c.notLoadedShown);
        EXPECT_EQ(page, c.pageOpened);
    }
}

TEST_F(LoadChecksTest, VersionsCompareAsThreeNumbersNotAsText) {
    overrideShapingLibraryVersionForTests(platform::FileVersion{1, 99, 0});
    answerToQuestions = MessageAnswer::No;
    // With skip on and the answer No, any version above the installed one makes the load fail.
    settings::writeNumber(settings::kSkipKeymaps, 1);
    // As numbers, 1.9.9 is below 1.99.0 and 1.100 above it, the reverse of their order as text.
    for (const char* required : {"1.99.0", "1.9.9", "1.100", "1.99.1"}) {
        SCOPED_TRACE(required);
        const bool newerNeeded = std::string(required) == "1.100" || std::string(required) == "1.99.1";
        KMap* k = KMap::LoadKMap(writeRequiring(required, "").c_str(), true);
        EXPECT_EQ(k == nullptr, newerNeeded);
        delete k;
    }
}

TEST_F(LoadChecksTest, PlatformBelowTheKeymapsLevelFailsWithTheNotLoadedMessage) {
    struct Case {
        int level;
        const char* platformName;
        bool loads;
    };
    // "xp" loads at level 8 but not at 7, and "98" needs more than level 2. An unknown or empty
    // platform name imposes nothing.
    const Case cases[] = {{8, "xp", true}, {7, "xp", false}, {8, "32s", true},   {7, "2k", true},
                          {2, "95", true}, {2, "98", false}, {9, "unheard", true}, {0, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.platformName);
        overrideSystemLevelForTests(c.level);
        messages.clear();
        const std::string file = writeRequiring("", c.platformName);
        KMap* k = KMap::LoadKMap(file.c_str(), true);
        EXPECT_EQ(k != nullptr, c.loads);
        delete k;
        // A failed platform check shows exactly one message; a pass shows none.
        EXPECT_EQ(messages.size(), c.loads ? 0u : 1u);
        if (!c.loads) {
            EXPECT_EQ(messages[0].text, messages::format(messages::kKeymapNotLoaded, file));
        }
    }
}

TEST_F(LoadChecksTest, NoticeIsShownOnEveryLoadIncludingLazyOnes) {
    const std::string dir = this->dir("keymaps");
    KMapImg keymap = test::sampleKeymap("noted", "Hindi");
    keymap.notice = "Typed with care.";
    test::writeKeymap(dir + "noted.qkm", keymap);
    settings::writeText(settings::kKeymapDirectory, dir);

    // Rebuilding the catalogue loads the keymap and shows the notice the first time.
    ASSERT_EQ(catalogue::makeAvailable(nullptr), 1);  // the rebuild loads it once
    resetProcessStateForTests();                      // as a fresh process would be
    EXPECT_NE(catalogue::resolve(0), nullptr);        // a query loads it again
    // A direct load shows the notice a third time, so nothing suppresses repeats.
    EXPECT_NE(KMap::LoadKMap((dir + "noted.qkm").c_str(), false), nullptr);
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& m : messages) {
        EXPECT_EQ(m.text, "Typed with care.");
        EXPECT_EQ(m.kind, MessageKind::Information);
    }
}

TEST_F(LoadChecksTest, NoticeComesAlsoWhenAnotherCheckFails) {
    overrideSystemLevelForTests(7);
    const std::string file = writeRequiring("", "xp", "Needs XP.");
    EXPECT_EQ(KMap::LoadKMap(file.c_str(), true), nullptr);
    // The notice comes before the not-loaded message, so it is shown before the platform check
    // refuses the file.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Needs XP.", messages::format(messages::kKeymapNotLoaded, file)}));
}

}  // namespace
}  // namespace qlm
