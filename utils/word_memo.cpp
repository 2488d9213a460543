#include "word_memo.h"

#include "quilmar/exports.h"

namespace qlm::utils {

WordMemo::WordMemo(int keymapId, InputForm form) : keymapId_(keymapId), form_(form) {
    char breaks[257] = {};
    if (qlmGetWordBreaks(keymapId, breaks, sizeof breaks) > 0)
        for (const char* c = breaks; *c != '\0'; ++c) breaks_.set(static_cast<unsigned char>(*c));
}

const std::u16string* WordMemo::find(std::string_view wordAndBreak) const {
    if (outputs_.empty()) return nullptr;
    const auto it = outputs_.find(wordAndBreak);
    return it == outputs_.end() ? nullptr : &it->second;
}

void WordMemo::remember(std::string_view wordAndBreak, std::u16string_view output) {
    if (outputs_.size() < kMaxWords && wordAndBreak.size() <= kMaxWordBytes)
        outputs_.emplace(std::string(wordAndBreak), std::u16string(output));
}

WordMemo& WordMemos::of(int keymapId, InputForm form) {
    for (WordMemo& memo : memos_)
        if (memo.keymapId() == keymapId && memo.form() == form) return memo;
    return memos_.emplace_back(keymapId, form);
}

}  // namespace qlm::utils
