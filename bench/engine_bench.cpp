// Google Benchmark figures for the engine: the cost of one key typed in a
// word, and whole-text conversion throughput.
#include <benchmark/benchmark.h>

#include "bench_keymap.h"
#include "engine/transliterator.h"
#include "quilmar/exports.h"
#include "whole_text.h"

namespace {

using namespace qlm;

// One qlmTranslit-equivalent call per key, as the hook makes them: the key
// joins the pending input and the engine is asked.
void BM_KeystrokeInWord(benchmark::State& state) {
    KMap& keymap = bench::benchKeymap();
    const auto& words = bench::typedWords();
    TranslitContext context{};
    size_t keys = 0;
    size_t word = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetContext(context);
        const std::string& w = words[word++ % words.size()];
        state.ResumeTiming();
        for (char key : w) {
            appendInput(context, std::string_view(&key, 1));
            int erase = 0;
            std::u16string out;
            benchmark::DoNotOptimize(transliterate(keymap, context, erase, out, 0));
        }
        keys += w.size();
    }
    destroyHistory(context);
    state.counters["ns_per_key"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeystrokeInWord)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The exported call the hook makes, with its 256-unit buffer, one word after
// another. Without pausing the timer per word (a pause costs system calls,
// more than the keys of a word): the reset at each word end is counted, as
// the hook makes it too.
void BM_QlmTranslitPerKey(benchmark::State& state) {
    bench::benchKeymap();
    const auto& words = bench::typedWords();
    TranslitContext context{};  // keymap 0 of the catalogue: the bench keymap
    QlmWChar buffer[256];
    size_t keys = 0;
    size_t word = 0;
    for (auto _ : state) {
        resetContext(context);
        for (char key : words[word++ % words.size()]) {
            appendInput(context, std::string_view(&key, 1));
            int erase = 0;
            benchmark::DoNotOptimize(qlmTranslit(&context, &erase, buffer, 0));
            ++keys;
        }
    }
    destroyHistory(context);
    state.counters["ns_per_key"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QlmTranslitPerKey)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_WholeText(benchmark::State& state) {
    bench::benchKeymap();
    const std::string text = bench::latinText(static_cast<size_t>(state.range(0)));
    std::u16string out;
    for (auto _ : state) {
        utils::convertWholeText(0, text, utils::InputForm::LowBytes, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WholeText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
