#!/usr/bin/env bash
# qlm translit as users run it, natively and under Wine, with the same
# expected output: EMULATOR QLM KEYMAP_SOURCE
set -u
emulator=$1 qlm=$2 source=$3
. "$(dirname "$0")/common.sh"
mkdir -p "$work/keymaps"
same() { [ "$1" = "$2" ] || { printf '  got:      %s\n  expected: %s\n' "$1" "$2"; return 1; }; }

# The compiler's messages stay visible: a failure here says what it refused.
run "$qlm" compile "$(winpath "$source")" -o "$(winpath "$work/keymaps/deva.qkm")" ||
  { echo "FAILED: compiling $source"; exit 1; }
dir=$(winpath "$work/keymaps")

out=$(run "$qlm" translit --keymap-dir "$dir" -k translit-deva namaste duniyaa. bhaarata kShatriya 2>&1); rc=$?
out=${out//$'\r'/}
check "arguments exit 0" test "$rc" -eq 0
check "arguments convert as one line" same "$out" "नमस्ते दुनिया। भारत क्षत्रिय"

printf 'shrii raama\n\nkaa 123 xyz\n' >"$work/in.txt"
out=$(run "$qlm" translit --keymap-dir "$dir" -k translit-deva <"$work/in.txt" 2>&1); rc=$?
out=${out//$'\r'/}
check "standard input exits 0" test "$rc" -eq 0
check "one output line per input line" same "$out" $'श्री राम\n\nका 123 क्ष्यz'

# Script text and bytes that are no UTF-8 pass through unchanged.
printf 'ka \xe0\xa4\x95 \xff ga\n' >"$work/mixed.txt"
run "$qlm" translit --keymap-dir "$dir" -k translit-deva <"$work/mixed.txt" >"$work/mixed.out" 2>&1
tr -d '\r' <"$work/mixed.out" >"$work/mixed.lf"
out=$(cat "$work/mixed.lf")
printf '\xe0\xa4\x95 \xe0\xa4\x95 \xff \xe0\xa4\x97\n' >"$work/mixed.expected"
check "foreign text and invalid bytes are kept" cmp -s "$work/mixed.lf" "$work/mixed.expected"

out=$(run "$qlm" translit --keymap-dir "$dir" -k nosuch ka 2>&1); rc=$?
check "an unknown keymap fails" test "$rc" -eq 1
check "and names it" grep -q "no keymap with the string ID 'nosuch'" <<<"$out"

# A long line goes through in pieces that end after white space, with the
# same result as the whole line.
for i in $(seq 400); do printf 'namaste duniyaa. bhaarata kShatriya  '; done >"$work/long.txt"
printf '\nshrii\nraama' >>"$work/long.txt"
run "$qlm" translit --keymap-dir "$dir" -k translit-deva <"$work/long.txt" >"$work/whole.out" 2>&1
run "$qlm" translit --keymap-dir "$dir" -k translit-deva --chunk 50 <"$work/long.txt" >"$work/pieces.out" 2>&1; rc=$?
check "pieces exit 0" test "$rc" -eq 0
check "pieces give the whole line's result" cmp -s "$work/whole.out" "$work/pieces.out"
check "and the lines after it" test "$(tr -d '\r' <"$work/pieces.out" | tail -2)" = $'श्री\nराम'

if [ -z "$emulator" ]; then
  # A catalogued keymap that has since been damaged: fail once, convert nothing.
  mkdir -p "$work/installed"
  cp "$work/keymaps/deva.qkm" "$work/installed/deva.qkm"
  printf 'QUILMAR-SETTINGS 1\n[Software\\Quilmar]\n"KMap Data"=sz:"%s/"\n' "$work/installed" >"$QUILMAR_REGISTRY"
  run "$qlm" list >/dev/null 2>&1 || echo "FAILED: cataloguing the installed keymap"
  head -c 100 "$work/keymaps/deva.qkm" >"$work/installed/deva.qkm"
  out=$(run "$qlm" translit -k translit-deva ka 2>&1); rc=$?
  check "a damaged keymap fails" test "$rc" -eq 1
  check "with one message naming it" same "$(grep -c . <<<"$out")" 1
  check "that says it could not be loaded" grep -q "'translit-deva'.*could not be loaded" <<<"$out"
  out=$(printf 'ka\nga\n' | run "$qlm" translit -k translit-deva 2>&1); rc=$?
  check "also on standard input" test "$rc" -eq 1
  check "once, without unconverted text" same "$(grep -c . <<<"$out")" 1
  rm -f "$QUILMAR_REGISTRY"
fi

out=$(run "$qlm" chart "$(winpath "$work/keymaps/deva.qkm")" 2>&1); rc=$?; out=${out//$'\r'/}
check "chart exits 0" test "$rc" -eq 0
check "chart groups keys of the same letter with its sign" grep -qE '^aa, A +आ +ा' <<<"$out"
check "chart lists the consonants" grep -qE '^kh +ख' <<<"$out"
out=$(run "$qlm" chart --keymap-dir "$dir" translit-deva --html -o "$(winpath "$work/chart.html")" 2>&1); out=${out//$'\r'/}
check "HTML chart written by string ID" grep -q '<h2>Consonants</h2>' "$work/chart.html"
check "HTML chart shows letters with their code points" grep -q 'क</span> <span class="code">0915' "$work/chart.html"

# A chart that cannot be written whole (here: past the file size limit, as on a
# full disk) leaves the old one as it was.
if [ -z "$emulator" ]; then
  cp "$work/chart.html" "$work/chart.before"
  (ulimit -f 1; trap '' XFSZ; exec "$qlm" chart --keymap-dir "$dir" translit-deva --html -o "$work/chart.html") \
    >/dev/null 2>&1; rc=$?
  check "a chart that cannot be written fails" test "$rc" -eq 1
  check "a chart that cannot be written leaves the old one" cmp -s "$work/chart.html" "$work/chart.before"
  check "a chart that cannot be written leaves no temporary file" test -z "$(ls "$work" | grep '\.tmp$')"
fi

[ "$failures" -eq 0 ]
