#!/usr/bin/env bash
# The main job: builds the qlm tool natively and runs it. Without arguments it
# writes a few sample compiled keymaps and lists them as the catalogue;
# with arguments it runs "qlm ARGS...".
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

"$repo/scripts/install-deps.sh"
cmake -S . -B build/native-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native-release -j2 --target qlm sample_keymaps >/dev/null
qlm="$repo/build/native-release/cli/qlm"

if [ $# -gt 0 ]; then
  exec "$qlm" "$@"
fi
samples="$repo/build/sample-keymaps"
mkdir -p "$samples"
"$repo/build/native-release/tests/sample_keymaps" "$samples"
echo "\$ qlm list --keymap-dir $samples"
"$qlm" list --keymap-dir "$samples"
