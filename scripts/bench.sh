#!/usr/bin/env bash
# Prints the engine's figures: per-key cost and whole-text throughput
# (Google Benchmark natively), qlm translit throughput on a large text, the
# dictionary's import of 100,000 words and the cost of checking a word with its
# suggestions, and the same engine figures for the Windows build under Wine.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
"$repo/scripts/install-deps.sh"

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQLM_BENCH=ON -DQLM_TESTS=OFF >/dev/null
cmake --build build/bench -j2 --target engine_bench qlm dict_bench keymaps >/dev/null
echo "== native engine (Google Benchmark)"
build/bench/bench/engine_bench

echo "== qlm translit on a large text (native)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/keymaps"
build/bench/cli/qlm compile bench/devanagari_bench.qkt -o "$work/keymaps/deva.qkm" >/dev/null
words="namaste duniyaa bhaarata kShatriya shrii raama vidyaalaya pustaka hindii bhaaShaa svaagata dhanyavaada"
for _ in $(seq 2000); do echo "$words. $words, $words"; done >"$work/line.txt"
for _ in $(seq 20); do cat "$work/line.txt"; done >"$work/big.txt"
bytes=$(stat -c %s "$work/big.txt")
start=$(date +%s.%N)
build/bench/cli/qlm translit --keymap-dir "$work/keymaps" -k bench-deva <"$work/big.txt" >"$work/big.out"
end=$(date +%s.%N)
awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN { printf "%d bytes in %.2f s: %.1f MB/s\n", b, e - s, b / (e - s) / 1e6 }'

echo "== dictionary: import of 100,000 words and lookups (native, SQLite)"
mkdir -p "$work/dict"
# Real Hindi words where aspell's dictionary is installed; generated ones fill up.
aspell -d hi dump master >"$work/dict/words.txt" 2>/dev/null || : >"$work/dict/words.txt"
build/bench/bench/dict_bench build/bench/compiled-keymaps "$work/dict" "$work/dict/words.txt"

echo "== Windows build under Wine (timing loop)"
cmake -S . -B build/bench-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQLM_BENCH=ON -DQLM_TESTS=OFF >/dev/null
cmake --build build/bench-windows -j2 --target wine_bench >/dev/null
. "$repo/scripts/wine-env.sh"
wine_up
trap 'wine_down; rm -rf "$work"' EXIT
wine build/bench-windows/bench/wine_bench.exe
