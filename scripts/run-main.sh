#!/usr/bin/env bash
# The main job: builds the qlm tool and the shipped keymaps natively, lists the
# catalogue and converts sentences typed in ITRANS into several scripts. With
# arguments it runs "qlm ARGS..." instead (without the "KMap Data" setting or
# --keymap-dir, qlm uses the keymaps of its build tree).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

"$repo/scripts/install-deps.sh"
cmake -S . -B build/native-release -DCMAKE_BUILD_TYPE=Release -DQLM_TESTS=OFF >/dev/null
cmake --build build/native-release -j2 --target qlm keymaps >/dev/null
qlm="$repo/build/native-release/cli/qlm"
keymaps="$repo/build/native-release/compiled-keymaps"

if [ $# -gt 0 ]; then
  exec "$qlm" "$@"
fi
echo "\$ qlm list --keymap-dir $keymaps"
"$qlm" list --keymap-dir "$keymaps"
while IFS='|' read -r keymap text; do
  echo
  echo "\$ qlm translit --keymap-dir ... -k $keymap \"$text\""
  "$qlm" translit --keymap-dir "$keymaps" -k "$keymap" "$text"
done <<'SENTENCES'
hindi|namaste duniyaa. bhaarata kShatriya shrii raama
marathi|mahaaraaShTra maraaThii bhaaShaa
bengali|aamaara sonaara baa.nlaa
tamil|vaNakkam tamizh naaDu
malayalam|malayaaLam bhaaSha
SENTENCES
