#!/usr/bin/env bash
# The main job: builds the qlm tool natively and runs it. Without arguments it
# compiles a Devanagari keymap, lists the catalogue and converts a sentence
# through it; with arguments it runs "qlm ARGS...".
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

"$repo/scripts/install-deps.sh"
cmake -S . -B build/native-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native-release -j2 --target qlm >/dev/null
qlm="$repo/build/native-release/cli/qlm"

if [ $# -gt 0 ]; then
  exec "$qlm" "$@"
fi
keymaps="$repo/build/main-keymaps"
mkdir -p "$keymaps"
echo "\$ qlm compile bench/devanagari_bench.qkt -o $keymaps/devanagari.qkm"
"$qlm" compile bench/devanagari_bench.qkt -o "$keymaps/devanagari.qkm"
echo "\$ qlm list --keymap-dir $keymaps"
"$qlm" list --keymap-dir "$keymaps"
sentence="namaste duniyaa. bhaarata kShatriya shrii raama"
echo "\$ qlm translit --keymap-dir $keymaps -k bench-deva \"$sentence\""
"$qlm" translit --keymap-dir "$keymaps" -k bench-deva "$sentence"
