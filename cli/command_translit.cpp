// qlm translit: text through a chain of keymaps, printed as UTF-8.
//
// Only what the chain's first keymap can take goes through it: with a keymap
// that reads single bytes, characters beyond U+00FF (and any byte that is no
// valid UTF-8) are copied to the output as they are, so that no text is lost.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

#include "commands.h"
#include "quilmar/exports.h"
#include "common/utf8.h"
#include "platform/user_messages.h"
#include "whole_text.h"
#include "word_memo.h"

namespace qlm::cli {

namespace {
const char* kTranslitUsage =
    "usage: qlm translit -k CHAIN [--keymap-dir DIR] [TEXT...]\n"
    "\n"
    "Converts TEXT (the arguments, joined by spaces), or standard input line by\n"
    "line, through the keymaps of CHAIN (string IDs separated by ';' or ','), and\n"
    "prints the result as UTF-8, one line per input line.\n"
    "  --keymap-dir DIR  use the compiled keymaps in DIR instead of the keymap\n"
    "                    directory setting (\"KMap Data\")\n"
    "  --chunk BYTES     convert lines longer than BYTES in pieces that end after\n"
    "                    white space (default 1 MB), so memory stays bounded\n";

// Long lines of standard input are converted in pieces of at most this many bytes.
constexpr size_t kDefaultChunkBytes = size_t(1) << 20;

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when invalid.
// A decoded U+FFFD counts as invalid too: it is what utf8ToUtf16 makes of invalid bytes.
size_t decodeOne(std::string_view text, size_t i, char32_t& cp) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFD)
        return 0;
    cp = value;
    return length;
}

class LineConverter {
public:
    LineConverter(std::string chain, utils::InputForm form) : chain_(std::move(chain)), form_(form) {}

    // False once a keymap of the chain could not be used: the text is then not converted.
    bool ok() const { return ok_; }

    std::string convert(std::string_view line) {
        std::string out;
        size_t runStart = 0;  // the text still to convert: line[runStart, i)
        auto flush = [&](size_t end) {
            if (end == runStart) return;
            std::u16string converted;
            if (!utils::convertUtf8ThroughChain(chain_, line.substr(runStart, end - runStart), converted, &memos_))
                ok_ = false;
            out += utf16ToUtf8(converted);
        };
        for (size_t i = 0; i < line.size();) {
            const unsigned char byte = static_cast<unsigned char>(line[i]);
            if (byte != 0 && byte < 0x80) {  // ASCII: every keymap takes it
                ++i;
                continue;
            }
            char32_t cp = 0;
            const size_t length = decodeOne(line, i, cp);
            const bool convertible = length > 0 && cp != 0 && (form_ == utils::InputForm::Utf8 || cp < 0x100);
            if (convertible) {
                i += length;
                continue;
            }
            flush(i);
            out.append(line.substr(i, length > 0 ? length : 1));
            i += length > 0 ? length : 1;
            runStart = i;
        }
        flush(line.size());
        return out;
    }

private:
    std::string chain_;
    utils::InputForm form_;
    utils::WordMemos memos_;  // words repeat across lines
    bool ok_ = true;
};

// Where a piece of a long line ends: after the last white space within limit
// bytes, else at the last character boundary within them.
size_t pieceEnd(std::string_view text, size_t limit) {
    const size_t space = text.substr(0, limit).find_last_of(" \t");
    if (space != std::string_view::npos) return space + 1;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut > 0 ? cut : limit;
}

// Standard input line by line; a line longer than chunkBytes goes through in
// pieces, so that neither its text nor its result is ever held whole.
bool convertStream(std::istream& in, std::ostream& out, LineConverter& converter, size_t chunkBytes) {
    std::string pending;
    std::vector<char> block(64 * 1024);
    bool lineStarted = false;  // a piece of the current line is already out
    for (bool end = false;;) {
        size_t start = 0;
        for (size_t feed; (feed = pending.find('\n', start)) != std::string::npos; start = feed + 1) {
            out << converter.convert(std::string_view(pending).substr(start, feed - start)) << '\n';
            lineStarted = false;
        }
        pending.erase(0, start);
        while (pending.size() > chunkBytes) {
            const size_t cut = pieceEnd(pending, chunkBytes);
            out << converter.convert(std::string_view(pending).substr(0, cut));
            pending.erase(0, cut);
            lineStarted = true;
        }
        if (!converter.ok() || !out) return false;
        if (end) break;
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0) pending.append(block.data(), static_cast<size_t>(in.gcount()));
        end = !in;
    }
    if (!pending.empty() || lineStarted) out << converter.convert(pending) << '\n';
    return converter.ok() && out.good();
}

// Loads every keymap of the chain now. One that cannot be loaded would leave
// the text unconverted (and say so again on every line).
std::optional<std::string> unloadableKeymap(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        char path[300] = {};
        qlmGetKMapFileName(qlmGetKMapID(name.c_str()), path, sizeof path);
        // The loader's own messages speak of support and rights; one line of ours says it better.
        platform::setMessageHandler([](const platform::UserMessage& m) {
            return m.kind == platform::MessageKind::YesNoQuestion ? platform::MessageAnswer::Yes : platform::MessageAnswer::Ok;
        });
        const char* loaded = qlmLoadKMap(path);
        const bool usable = loaded != nullptr && name == loaded;
        printEngineMessages();
        if (!usable) return "the keymap '" + name + "' (" + path + ") could not be loaded: it is damaged, unreadable or of another id";
    }
    return std::nullopt;
}
}  // namespace

int commandTranslit(const Arguments& args) {
    std::string chain;
    std::optional<std::string> directory;
    std::vector<std::string> words;
    size_t chunkBytes = kDefaultChunkBytes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kTranslitUsage;
            return 0;
        } else if ((args[i] == "-k" || args[i] == "--keymap") && i + 1 < args.size()) {
            chain = args[++i];
        } else if (args[i] == "--keymap-dir" && i + 1 < args.size()) {
            directory = args[++i];
        } else if (args[i] == "--chunk" && i + 1 < args.size()) {
            chunkBytes = static_cast<size_t>(std::strtoull(args[++i].c_str(), nullptr, 10));
            if (chunkBytes == 0) {
                std::cerr << "qlm translit: --chunk needs a number of bytes\n" << kTranslitUsage;
                return 2;
            }
        } else if (args[i] == "--") {
            words.insert(words.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
            break;
        } else {
            words.push_back(args[i]);
        }
    }
    const std::vector<std::string> names = utils::splitChain(chain);
    if (names.empty()) {
        std::cerr << "qlm translit: no keymap given (-k CHAIN)\n" << kTranslitUsage;
        return 2;
    }
    if (const int failed = openCatalogue(directory, false)) return failed;
    for (const std::string& name : names)
        if (qlmGetKMapID(name.c_str()) < 0) return fail(1, "no keymap with the string ID '" + name + "' (see qlm list)");

    if (const auto unloadable = unloadableKeymap(names)) return fail(1, *unloadable);

    LineConverter converter(chain, utils::inputFormOf(qlmGetKMapID(names.front().c_str())));
    if (!words.empty()) {
        std::string line;
        for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
        const std::string converted = converter.convert(line);
        if (!converter.ok()) return fail(1, "the text could not be converted through " + chain);
        std::cout << converted << '\n';
        return 0;
    }
    if (convertStream(std::cin, std::cout, converter, chunkBytes)) return 0;
    return converter.ok() ? 1 : fail(1, "the text could not be converted through " + chain);
}

}  // namespace qlm::cli
