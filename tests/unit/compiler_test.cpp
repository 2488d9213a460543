// The keymap compiler on small sources: directives, mapping lines, the
// continuation and non-separator passes, error texts and the written file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "compiler/compiler.h"
#include "fresh_process_test.h"
#include "quilmar/exports.h"
#include "keymap_builder.h"
#include "format/kmap.h"
#include "platform/files.h"

namespace qlm {
namespace {

// Compiles sources from strings with one compiler kept across calls, and reads the result back
// through small accessors.
class CompilerTest : public test::FreshProcessTest {
protected:
    bool compile(const std::string& text) {
        std::istringstream in(text);
        return compiler.compile(in);
    }
    const KMapImg& k() const { return compiler.keymap(); }
    std::u16string output(const std::string& key) const {
        auto it = k().keyTable.find(key);
        // A key absent from the table gives the text "<missing>", so a failed lookup shows in the
        // comparison rather than throwing.
        return it == k().keyTable.end() ? u"<missing>" : std::u16string(it->second.output);
    }
    std::vector<std::string> continuations(const std::string& key) const {
        std::vector<std::string> list;
        // The continuations are NUL-terminated strings one after another, ended by an empty
        // string; they are sorted so that the stored order does not matter.
        const char* p = k().keyTable.at(key).continuations;
        while (*p) {
            list.emplace_back(p);
            p += std::strlen(p) + 1;
        }
        std::sort(list.begin(), list.end());
        return list;
    }
    std::string writeSource(const std::string& name, const std::string& text) {
        test::writeBytes(path(name), std::vector<uint8_t>(text.begin(), text.end()));
        return path(name);
    }
    KeymapCompiler compiler;
};

TEST_F(CompilerTest, DirectivesSetTheAttributes) {
    // Exercises the loose syntax: "##" marks around a line, a keyword in capitals, spaces on
    // either side of "=", a face and size split at the comma, and a virama with a tag and a mode
    // word.
    ASSERT_TRUE(compile(
        "## id = hindi ##\n"
        "#name = Hindi map, second edition\n"
        "#LANGUAGE = Hindi\n"
        "# scheme = ITRANS 5.3\n"
        "#font =Mangal,12\n"
        "#icons = 3301, 3302\n"
        "#virama = 0x94D[x], Dead\n"
        "#encoding = ISCII\n"
        "#noformat = notepad.exe, write.exe\n"
        "#htmlformat = iexplore.exe\n"
        "#rtfformat = wordpad.exe\n"
        "#copyright = (c) us, 2026\n"
        "#platform = xp\n"
        "#uniscribe = 1.420.2600\n"))
        << compiler.errorText();
    EXPECT_EQ(k().id, "hindi");
    EXPECT_EQ(k().name, "Hindi map, second edition");
    EXPECT_EQ(k().language, "Hindi");
    EXPECT_EQ(k().scheme, "ITRANS 5.3");
    EXPECT_EQ(k().fontName, "Mangal");
    EXPECT_EQ(k().fontSize, 12u);
    EXPECT_EQ(k().icon1, "3301");
    EXPECT_EQ(k().icon2, "3302");
    EXPECT_EQ(k().virama, u"\u094D");
    EXPECT_EQ(k().viramaMode, 3u);
    EXPECT_EQ(k().encoding, 1u);
    EXPECT_EQ(k().noFormatApps, (std::vector<std::string>{"notepad.exe", "write.exe"}));
    EXPECT_EQ(k().htmlFormatApps, std::vector<std::string>{"iexplore.exe"});
    EXPECT_EQ(k().rtfFormatApps, std::vector<std::string>{"wordpad.exe"});
    EXPECT_EQ(k().notice, "(c) us, 2026");
    EXPECT_EQ(k().platform, "xp");
    EXPECT_EQ(k().uniscribe, "1.420.2600");
}

TEST_F(CompilerTest, ViramaModeAndEncodingLetters) {
    // The mode is picked by its first letter, in either case: n gives 1, s 2, d 3 and r 4, and any
    // other letter 0. Unknown encoding names such as "zz" give 0.
    const std::pair<const char*, uint32_t> modes[] = {{"normal", 1}, {"S", 2}, {"d", 3}, {"r", 4}, {"x", 0}};
    for (const auto& [letter, mode] : modes) {
        ASSERT_TRUE(compile(std::string("#virama = 0x94D, ") + letter + "\n"));
        EXPECT_EQ(k().viramaMode, mode) << letter;
    }
    const std::pair<const char*, uint32_t> encodings[] = {{"Unicode", 0}, {"itrans", 1}, {"ASCII", 2}, {"sanskrit", 3},
                                                          {"RTS", 4},     {"8bit", 5},   {"zz", 0}};
    for (const auto& [name, code] : encodings) {
        ASSERT_TRUE(compile(std::string("#encoding = ") + name + "\n"));
        EXPECT_EQ(k().encoding, code) << name;
    }
}

TEST_F(CompilerTest, KeywordRules) {
    struct Case {
        const char* source;
        bool ok;
        const char* error;  // expected error text when not ok
    };
    const Case cases[] = {
        {"#VOWELS\na 0x905\n", true, ""},
        {"#Vowels\na 0x905\n", true, ""},
        {"#vowel\n", false, "Error: Unrecognized syntax; Line: #vowel"},
        {"#font=Arial\n", false, "Error: Unrecognized syntax; Line: #font=Arial"},
        {"#font =Arial,12\n", true, ""},
        {"#\n", false, "Error: Unrecognized syntax; Line: #"},
        {"#name = a\n#font = Arial\n", false, "Error: Unrecognized syntax; Line: #font = Arial (font needs a face and a size)"},
        {"#virama = 0x94D\n", false, "Error: Unrecognized syntax; Line: #virama = 0x94D (virama needs an output and a mode)"},
        {"#icons\n", false, "Error: Unrecognized syntax; Line: #icons (icons needs two icon numbers)"},
        {"#vowels\na\n", false, "Error: Unrecognized syntax; Line: a (a key needs an output)"},
        {"#vowels\n\\ 0x905\n", false, "Error: Unrecognized syntax; Line: \\ 0x905 (the key is empty after its escapes)"},
    };
    // Failing cases must give the exact error text, which repeats the offending line and, for some
    // checks, adds a reason in parentheses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compile(c.source), c.ok);
        if (!c.ok) {
            EXPECT_EQ(compiler.errorText(), c.error);
        }
    }
}

TEST_F(CompilerTest, MappingLinesOutsideSectionsAreIgnored) {
    // Only "i" is inside a section: "a" comes before "#vowels", while "u" and the plain words come
    // after "#end".
    ASSERT_TRUE(compile("a 0x905\n#vowels\ni 0x907\n#end\nu 0x909\njust words\n"));
    EXPECT_EQ(k().keyTable.size(), 1u);
    EXPECT_EQ(output("i"), u"\u0907");
}

TEST_F(CompilerTest, EntriesFormsAndRepetition) {
    ASSERT_TRUE(compile(
        "#vowels\n"
        "a 0x905 0x93E\n"          // ordinal 1, class-1 form
        "aa 0x906 0x93E [][x]0x93F\n"  // ordinal 2
        "A\n"                      // ordinal 3, repeats the line before
        "#consonants\n"
        "kSh 0x915,0x94D,0x937[w] [t]0x915 [b]0x916\n"  // ordinal 4
        "#digits\n"
        "1 0x967\n"                // ordinal 5
        "12x 0x968\n"              // ordinal 6: leading digits, 12
        "x 0x969\n"                // ordinal 7: no digits, 0
        "#others\n"
        ". 0x964 0x965\n"          // ordinal 8: a class-2 form in others
        "a 0x970\n"));             // ordinal 9 replaces the vowel a
    // Ordinals count mapping lines across every section. The consonants section gives section 2,
    // and the tag in brackets after the output becomes the entry's tag.
    const auto& e = k().keyTable.at("kSh");
    EXPECT_EQ(e.ordinal, 4u);
    EXPECT_EQ(e.section, 2u);
    EXPECT_STREQ(e.tag, "w");
    EXPECT_EQ(std::u16string(e.output), u"\u0915\u094D\u0937");
    // The later "a" in others replaces the vowel entry, so the key keeps the higher ordinal 9 and
    // the new output.
    EXPECT_EQ(k().keyTable.at("a").ordinal, 9u);
    EXPECT_EQ(output("a"), u"\u0970");
    // The lone "A" copies the line before it, including its forms, but gets its own ordinal, 3.
    EXPECT_EQ(k().keyTable.at("A").ordinal, 3u);
    EXPECT_EQ(output("A"), u"\u0906");
    ASSERT_NE(k().findForm(3, "", 1), nullptr);
    EXPECT_EQ(std::u16string(k().findForm(3, "", 1)->output), u"\u093E");
    EXPECT_EQ(std::u16string(k().findForm(2, "x", 1)->output), u"\u093F");
    EXPECT_EQ(k().findForm(4, "", 6)->length, 1);
    EXPECT_EQ(std::u16string(k().findForm(8, "", 2)->output), u"\u0965");
    EXPECT_EQ(k().digitTable.count(1), 1u);
    EXPECT_EQ(k().keyTable.count("1"), 0u);
    // Digit keys are stored under their leading digits as a number: "12x" becomes 12, while "x"
    // has none and becomes 0.
    EXPECT_EQ(std::u16string(k().digitTable.at(12).output), u"\u0968");
    EXPECT_EQ(std::u16string(k().digitTable.at(0).output), u"\u0969");
    EXPECT_EQ(k().altUsed, 1);
    EXPECT_EQ(k().othersHaveForms, 1);
}

TEST_F(CompilerTest, ALoneKeyTakesItsValuesFromADirectiveBeforeIt) {
    ASSERT_TRUE(compile("#vowels\n#font = X, 12\nq\n"));
    // The lone key copies the values of the directive line before it, so "#font = X, 12" gives the
    // output "12".
    EXPECT_EQ(output("q"), u"12");
}

TEST_F(CompilerTest, ContinuationListsHoldTheSuffixesOfLongerKeys) {
    ASSERT_TRUE(compile("#consonants\nk 1\nkh 2\nkSh 3\nkha 4\n#vowels\na 5\naa 6\nai 7\n"));
    // k is extended by kh, kSh and kha, leaving "h", "Sh" and "ha"; "Sh" sorts first because
    // capitals come before small letters.
    EXPECT_EQ(continuations("k"), (std::vector<std::string>{"Sh", "h", "ha"}));
    EXPECT_EQ(continuations("kh"), std::vector<std::string>{"a"});
    EXPECT_EQ(continuations("a"), (std::vector<std::string>{"a", "i"}));
    EXPECT_TRUE(continuations("aa").empty());
    EXPECT_TRUE(continuations("kSh").empty());
}

TEST_F(CompilerTest, AKeyExtendedBeyond64BytesIsTooAmbiguous) {
    // Suffixes "Ax", "Bx", ... take 3 bytes each with their terminator; with the
    // end mark, 21 of them fill the 64 bytes.
    std::string source = "#consonants\na 1\n";
    for (int i = 0; i < 21; ++i) source += "a" + std::string(1, char('A' + i)) + "x 2\n";
    // One list holds 64 bytes: 21 suffixes of 3 bytes each take 63, plus the end mark. A 22nd
    // suffix would need 67, which is refused.
    EXPECT_TRUE(compile(source)) << "21 suffixes: 63 bytes and the end mark";
    source += "aVx 2\n";
    EXPECT_FALSE(compile(source));
    EXPECT_EQ(compiler.errorText(), "ERROR: aVx is too ambiguous...");
}

TEST_F(CompilerTest, NonSeparatorsArePunctuationInsideKeys) {
    // Only "." and "~" count. The escaped backslash, the "\x80" escape, the digit in "k9" and the
    // key in the digits section add nothing.
    ASSERT_TRUE(compile("#others\n.a 1\na~ 2\n\\\\x 3\n\\x80y 4\nk9 5\n#digits\n1.5 6\n"));
    std::string set = k().nonSeparators;
    std::sort(set.begin(), set.end());
    EXPECT_EQ(set, ".~");
}

TEST_F(CompilerTest, EachCompilationStartsFromAnEmptyKeymap) {
    ASSERT_TRUE(compile("#id = first\n#name = First\n#language = Hindi\n#font = Mangal, 12\n#icons = 1, 2\n"
                        "#encoding = utf-8\n#scheme = s\n#virama = 0x94D, n\n#vowels\na 0x905\n"));
    // The second source sets no directive, so every attribute from the first compilation must be
    // back at its empty value and ordinals must restart at 1.
    ASSERT_TRUE(compile("#vowels\ni 0x907\n"));
    EXPECT_EQ(k().id, "");
    EXPECT_EQ(k().name, "");
    EXPECT_EQ(k().language, "");
    EXPECT_EQ(k().scheme, "");
    EXPECT_EQ(k().fontName, "");
    EXPECT_EQ(k().fontSize, 0u);
    EXPECT_EQ(k().icon1, "");
    EXPECT_EQ(k().encoding, 0u);
    EXPECT_TRUE(k().virama.empty());
    EXPECT_EQ(k().viramaMode, 0u);
    EXPECT_EQ(k().keyTable.size(), 1u);
    EXPECT_EQ(k().keyTable.at("i").ordinal, 1u);
}

TEST_F(CompilerTest, ExportsCompileBesideTheSourceAndReportThroughTheErrorText) {
    const std::string source = writeSource("tamil.qkt", "#id = ta\n#language = Tamil\n#vowels\na 0xB85\n");
    // The source defines no others section, yet compiling beside the source still succeeds with 1,
    // while the error text reports the non-separator pass.
    ASSERT_EQ(qlmProcessFile(source.c_str()), 1);
    char error[256];
    EXPECT_STREQ(qlmGetErrorString(error, sizeof error), "Error: Unrecognized syntax while finding non-separators");
    std::unique_ptr<KMap> loaded(KMap::LoadKMap(path("tamil.qkm").c_str(), true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->id, "ta");
    EXPECT_EQ(std::u16string(loaded->keyTable.at("a").output), u"\u0B85");

    EXPECT_EQ(qlmTxt2Bin(path("absent.qkt").c_str(), path("x.qkm").c_str()), 0);
    EXPECT_STREQ(qlmGetErrorString(error, sizeof error), ("Error: Cannot open the keymap source " + path("absent.qkt")).c_str());
    const std::string unwritable = path("no/such/dir/x.qkm");
    EXPECT_EQ(qlmTxt2Bin(source.c_str(), unwritable.c_str()), 0);
    EXPECT_STREQ(qlmGetErrorString(error, sizeof error), ("Error: Cannot write the compiled keymap " + unwritable).c_str());

    // With a size of 5, the text is cut to four characters and a terminator at index 4, and the
    // byte at index 5 keeps its 'Z'.
    char small[8];
    std::memset(small, 'Z', sizeof small);
    qlmGetErrorString(small, 5);
    EXPECT_STREQ(small, "Erro");
    EXPECT_EQ(small[5], 'Z');
}

TEST_F(CompilerTest, AFailedCompilationLeavesTheEarlierFileInPlace) {
    const std::string good = writeSource("k.qkt", "#id = k\n#vowels\na 0x905\n");
    ASSERT_EQ(qlmTxt2Bin(good.c_str(), path("k.qkm").c_str()), 1);
    const auto before = test::readBytes(path("k.qkm"));
    const std::string bad = writeSource("bad.qkt", "#id = k\n#vowels\na 0x905\n#bogus\n");
    // The failing source must leave the earlier compiled file byte for byte as it was, with no
    // temporary file remaining in the test root.
    EXPECT_EQ(qlmTxt2Bin(bad.c_str(), path("k.qkm").c_str()), 0);
    EXPECT_EQ(test::readBytes(path("k.qkm")), before);
    EXPECT_EQ(platform::findFilesWithExtension(root.string(), ".tmp").size(), 0u) << "no temporary file left";
}

TEST_F(CompilerTest, CompiledPathKeepsDirectoryAndBaseName) {
    // Only the extension of the last path part is replaced. "dir.v2/noext" has its dot in the
    // directory, so ".qkm" is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\maps\\tamil.qkt", "C:\\maps\\tamil.qkm"},
        {"keys/hindi.qkt", "keys/hindi.qkm"},
        {"noext", "noext.qkm"},
        {"dir.v2/noext", "dir.v2/noext.qkm"},
        {"a.b.qkt", "a.b.qkm"},
    };
    for (const auto& [source, compiled] : cases) EXPECT_EQ(compiledPathFor(source), compiled) << source;
}

TEST_F(CompilerTest, SourcesCompileToTheSameBytesOnEveryBuild) {
    // The golden files were compiled once; the native and the Windows build
    // must both reproduce them byte for byte (tables are written in key order).
    for (const char* name : {"small_hindi", "forms_and_escapes"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string(QLM_FIXTURE_DIR) + "/sources/" + name + ".qkt";
        const std::string golden = std::string(QLM_FIXTURE_DIR) + "/compiled/" + name + ".qkm";
        ASSERT_EQ(qlmTxt2Bin(source.c_str(), path("out.qkm").c_str()), 1);
        EXPECT_EQ(test::readBytes(path("out.qkm")), test::readBytes(golden));
    }
}

TEST_F(CompilerTest, CrlfSourcesReadLikeLfSources) {
    // The carriage returns are dropped: the name is "N", the output carries no CR, and the form
    // after the output is still read.
    ASSERT_TRUE(compile("#name = N\r\n#vowels\r\na 0x905 0x93E\r\n"));
    EXPECT_EQ(k().name, "N");
    EXPECT_EQ(output("a"), u"\u0905");
    EXPECT_EQ(k().formTable.size(), 1u);
}

TEST_F(CompilerTest, RefusesWhatWouldDestroyAKeymapOrMakeAnEmptyOne) {
    const std::string source = writeSource("k.qkt", "#id = k\n#language = Hindi\n#vowels\na 0x905\n");
    const std::string compiled = path("k.qkm");
    ASSERT_EQ(qlmTxt2Bin(source.c_str(), compiled.c_str()), 1);
    const auto keymapBytes = test::readBytes(compiled);
    writeSource("plain.txt", "just some notes\n#end\n");

    struct Case {
        const char* name;
        std::string source, output;
        const char* error;
    };
    // The cases are a keymap that would overwrite itself, the same file reached through "/./", a
    // binary keymap used as a source, and a text that opens no section.
    std::vector<Case> cases = {
        {"a compiled keymap beside itself", compiled, compiledPathFor(compiled), "would replace its own source"},
        {"the same file spelt another way", compiled, root.string() + "/./k.qkm", "would replace its own source"},
        {"a compiled keymap to another output", compiled, path("other.qkm"), "holds binary data"},
        {"a text that opens no section", path("plain.txt"), path("other.qkm"), "opens no section"},
    };
    std::error_code linked;
    std::filesystem::create_symlink(compiled, path("link.qkt"), linked);
    // The link case is added only when the link could be made, since creating symbolic links can
    // fail on some systems.
    if (!linked) cases.push_back({"through a symbolic link", path("link.qkt"), compiled, "would replace its own source"});

    char error[256];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qlmTxt2Bin(c.source.c_str(), c.output.c_str()), 0);
        EXPECT_NE(std::string(qlmGetErrorString(error, sizeof error)).find(c.error), std::string::npos) << error;
        EXPECT_EQ(test::readBytes(compiled), keymapBytes) << "the keymap stays as it was";
        // None of the cases may create the other output file.
        EXPECT_FALSE(platform::fileSize(path("other.qkm"))) << "nothing written";
    }
    EXPECT_EQ(qlmProcessFile(compiled.c_str()), 0);
    EXPECT_EQ(test::readBytes(compiled), keymapBytes);
}

TEST_F(CompilerTest, KeysLongerThanThePendingInputAreRefusedNamingTheLine) {
    ASSERT_TRUE(compile("#vowels\n" + std::string(kInputCapacity, 'a') + " 0x905\n")) << compiler.errorText();
    EXPECT_FALSE(compile("#vowels\na 0x905\n" + std::string(kInputCapacity + 1, 'a') + " 0x905\n"));
    EXPECT_EQ(compiler.failedLine(), 3);
    EXPECT_NE(compiler.errorText().find("256 bytes"), std::string::npos) << compiler.errorText();
    // Escapes count as the bytes they make.
    std::string escaped;
    // Each "\x915" escape makes a 3-byte character, so 86 of them make 258 bytes, which is over
    // the limit.
    for (size_t i = 0; i < 86; ++i) escaped += "\\x915";  // 86 characters of 3 bytes each
    EXPECT_FALSE(compile("#consonants\n" + escaped + " 0x915\n"));
    EXPECT_EQ(compiler.failedLine(), 2);
}

TEST_F(CompilerTest, MoreMappingLinesThanFormsCanTellApartAreRefused) {
    // Forms find their entry by the low 16 bits of its ordinal: line 65,536
    // would share its forms with nothing, 65,537 with line 1.
    auto source = [](size_t lines) {
        std::string text = "#consonants\n";
        char key[32];
        for (size_t i = 0; i < lines; ++i) {
            std::snprintf(key, sizeof key, "k%06zu", i);
            text += std::string(key) + " 0x915 0x916\n";
        }
        return text;
    };
    ASSERT_TRUE(compile(source(65535))) << compiler.errorText();
    EXPECT_EQ(k().keyTable.size(), 65535u);
    EXPECT_FALSE(compile(source(65537)));
    EXPECT_EQ(compiler.failedLine(), 65537);
    EXPECT_NE(compiler.errorText().find("more than 65535 mapping lines"), std::string::npos) << compiler.errorText();
}

TEST_F(CompilerTest, AnIdTooLongForTheCatalogueIsCutWithAWarning) {
    const std::string longId(40, 'x');
    // The 40-character ID is cut to 31 characters, and exactly one message names the shortened ID.
    ASSERT_TRUE(compile("#id = " + longId + "\n#vowels\na 0x905\n"));
    EXPECT_EQ(k().id, longId.substr(0, 31));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("cut to '" + longId.substr(0, 31) + "'"), std::string::npos) << messages[0].text;

    messages.clear();
    // An ID of exactly 31 characters is kept as it is, and no warning is shown.
    ASSERT_TRUE(compile("#id = " + longId.substr(0, 31) + "\n#vowels\na 0x905\n"));
    EXPECT_TRUE(messages.empty()) << "31 characters fit";
}

}  // namespace
}  // namespace qlm
