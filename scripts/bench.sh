#!/usr/bin/env bash
# Prints the engine's figures: per-key cost and whole-text throughput
# (Google Benchmark natively), qlm translit throughput on 10 MB texts (Hindi,
# Tamil, Malayalam) and its resident memory on 100 MB, the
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
# Whole process, start included: MB/s of input, and the largest resident size.
translit() {  # keymap-dir keymap input
  local bytes start end
  bytes=$(stat -c %s "$3")
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" build/bench/cli/qlm translit --keymap-dir "$1" -k "$2" <"$3" >"$work/out"
  end=$(date +%s.%N)
  awk -v k="$2" -v b="$bytes" -v s="$start" -v e="$end" -v r="$(cat "$work/rss")" \
    'BEGIN { printf "%-10s %9d bytes in %.2f s: %6.1f MB/s, %d KB resident\n", k, b, e - s, b / (e - s) / 1e6, r }'
}
translit "$work/keymaps" bench-deva "$work/big.txt"
# 10 MB of each keymap's own words and generated ones (bench/make_text.py), and 100 MB for memory.
for keymap in hindi tamil malayalam; do
  python3 bench/make_text.py "keymaps/$keymap.qkt" 10000000 >"$work/$keymap.txt"
  translit build/bench/compiled-keymaps "$keymap" "$work/$keymap.txt"
done
for _ in $(seq 10); do cat "$work/hindi.txt"; done >"$work/hindi100.txt"
translit build/bench/compiled-keymaps hindi "$work/hindi100.txt"
rm -f "$work"/*.txt "$work/out"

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
