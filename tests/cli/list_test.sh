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

out=$(run "$qlm" --version 2>&1); rc=$?; out=${out//$'\r'/}
check "--version exits 0" test "$rc" -eq 0
check "--version prints the product version" grep -qE '^qlm [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out"
check "-V is --version" test "$(run "$qlm" -V 2>&1 | tr -d '\r')" = "$out"

if [ -z "$emulator" ]; then
  # Without the setting qlm uses the keymaps that came with it: beside it once
  # installed, or its build tree's compiled-keymaps/; a copy without either fails.
  mkdir -p "$work/bare" "$work/installed" "$work/tree/cli" "$work/tree/compiled-keymaps"
  cp "$qlm" "$work/bare/qlm"
  cp "$qlm" "$work/installed/qlm"
  cp "$work/keymaps/"*.qkm "$work/installed/"
  cp "$qlm" "$work/tree/cli/qlm"
  cp "$work/keymaps/hindi-sample.qkm" "$work/tree/compiled-keymaps/"
  qlm="$work/bare/qlm"
  out=$(run "$work/installed/qlm" list 2>&1); rc=$?
  check "installed keymaps beside qlm" test "$rc" -eq 0 -a "$(grep -cE '^[0-9]' <<<"$out")" -eq 3
  out=$(run "$work/tree/cli/qlm" list 2>&1); rc=$?
  check "the build tree's keymaps" test "$rc" -eq 0 -a "$(grep -cE '^[0-9]' <<<"$out")" -eq 1
  out=$(run "$work/tree/cli/qlm" list --keymap-dir "$work/keymaps" 2>&1)
  check "--keymap-dir wins over them" test "$(grep -cE '^[0-9]' <<<"$out")" -eq 3

  # The settings path: the keymap directory comes from the store.
  out=$(run "$qlm" list 2>&1); rc=$?
  check "unset directory fails" test "$rc" -eq 1
  check "unset directory says which setting" grep -q 'KMap Data' <<<"$out"
  printf 'QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n"KMap Data"=sz:"%s/"\n' "$work/keymaps" >"$QUILMAR_REGISTRY"
  out=$(run "$qlm" list 2>&1); rc=$?
  check "list from the setting" test "$rc" -eq 0
  check "list from the setting shows 3" test "$(grep -cE '^[0-9]' <<<"$out")" -eq 3
  check "summary written privately" test -f "$work/tmp/quilmar-$(id -u)/keymap.qms"
  out=$(run "$work/tree/cli/qlm" list 2>&1)
  check "the setting wins over shipped keymaps" test "$(grep -cE '^[0-9]' <<<"$out")" -eq 3
fi

[ "$failures" -eq 0 ]
