#!/usr/bin/env bash
# qlm list, run as a user runs it: EMULATOR (empty natively, Wine for the
# Windows build) QLM SAMPLE_KEYMAPS
set -u
emulator=$1 qlm=$2 samples=$3
. "$(dirname "$0")/common.sh"
mkdir -p "$work/keymaps" "$work/empty"

run "$samples" "$(winpath "$work/keymaps")" || { echo "FAILED: writing sample keymaps"; exit 1; }

out=$(run "$qlm" list --keymap-dir "$(winpath "$work/keymaps")" 2>&1); rc=$?; out=${out//$'\r'/}
check "list exits 0" test "$rc" -eq 0
check "header" grep -q '^ID  *String ID  *Language  *Title  *Path' <<<"$out"
check "rows in directory order" test "$(grep -cE '^[0-9]' <<<"$out")" -eq 3
check "hindi row" grep -qE '^[0-9]+ +hindi-sample +Hindi +Hindi sample \(itrans -> Unicode\) +.*hindi-sample\.qkm$' <<<"$out"
check "ids from 0" grep -qE '^2 +tamil-sample' <<<"$out"

out=$(run "$qlm" list --keymap-dir "$(winpath "$work/empty")" 2>&1); rc=$?; out=${out//$'\r'/}
check "empty directory fails" test "$rc" -eq 1
check "empty directory says why" grep -q 'no compiled keymaps' <<<"$out"

out=$(run "$qlm" list --keymap-dir "$(winpath "$work/missing")" 2>&1); rc=$?; out=${out//$'\r'/}
check "missing directory fails" test "$rc" -eq 1
check "missing directory says why" grep -q 'no such directory' <<<"$out"

out=$(run "$qlm" frobnicate 2>&1); rc=$?
check "unknown command is a usage error" test "$rc" -eq 2

if [ -z "$emulator" ]; then
  # The settings path: the keymap directory comes from the store.
  out=$(run "$qlm" list 2>&1); rc=$?
  check "unset directory fails" test "$rc" -eq 1
  check "unset directory says which setting" grep -q 'KMap Data' <<<"$out"
  printf 'QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n"KMap Data"=sz:"%s/"\n' "$work/keymaps" >"$QUILMAR_REGISTRY"
  out=$(run "$qlm" list 2>&1); rc=$?
  check "list from the setting" test "$rc" -eq 0
  check "list from the setting shows 3" test "$(grep -cE '^[0-9]' <<<"$out")" -eq 3
  check "summary written privately" test -f "$work/tmp/quilmar-$(id -u)/keymap.qms"
fi

[ "$failures" -eq 0 ]
