// The engine's figures for the Windows build, where Google Benchmark is not
// at hand: a plain timing loop, run under Wine by scripts/bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_keymap.h"
#include "engine/transliterator.h"
#include "whole_text.h"

using namespace qlm;
using Clock = std::chrono::steady_clock;

// Runs the timing without Google Benchmark and prints the median cost per key and the best
// whole-text throughput.
int main() {
    // Called before any timing, so the compile and load costs stay out of the figures. It also
    // catalogues the keymap that convertWholeText finds as keymap 0.
    KMap& keymap = bench::benchKeymap();

    // Per key: the median over rounds of typing every benchmark word.
    std::vector<double> perKey;
    TranslitContext context{};
    // With 21 rounds, the sorted vector's middle element perKey[10] is the median.
    for (int round = 0; round < 21; ++round) {
        size_t keys = 0;
        const auto start = Clock::now();
        for (int repeat = 0; repeat < 200; ++repeat) {
            for (const std::string& word : bench::typedWords()) {
                // Each word starts from an empty context, as at a word start; the one context is
                // reused and its history is freed once at the end.
                resetContext(context);
                for (char key : word) {
                    appendInput(context, std::string_view(&key, 1));
                    int erase = 0;
                    // out is constructed anew for every key, so its allocation is part of the
                    // measured time.
                    std::u16string out;
                    transliterate(keymap, context, erase, out, 0);
                }
                keys += word.size();
            }
        }
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        perKey.push_back(ns / static_cast<double>(keys));
    }
    destroyHistory(context);
    std::sort(perKey.begin(), perKey.end());
    std::printf("keystroke in a word: median %.0f ns per key\n", perKey[perKey.size() / 2]);

    const std::string text = bench::latinText(1 << 20);
    std::u16string out;
    // Best of 5 rounds; the start value is so large that the first round always replaces it.
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        utils::convertWholeText(0, text, utils::InputForm::LowBytes, out);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Megabytes are decimal: bytes / seconds / 1e6. The text holds at least 1 << 20 = 1048576
    // bytes.
    std::printf("whole text: %.1f MB/s (%zu bytes in %.1f ms)\n", static_cast<double>(text.size()) / best / 1e6,
                text.size(), best * 1e3);
    return 0;
}
