#!/usr/bin/env bash
# qlm compile and qlm info, run as a user runs them: EMULATOR (empty natively,
# Wine for the Windows build) QLM FIXTURE_DIR
set -u
emulator=$1 qlm=$2 fixtures=$3
. "$(dirname "$0")/common.sh"

cp "$fixtures/sources/small_hindi.qkt" "$work/hindi.qkt"
out=$(run "$qlm" compile "$(winpath "$work/hindi.qkt")" 2>&1); rc=$?; out=${out//$'\r'/}
check "compile exits 0" test "$rc" -eq 0
check "output beside the source" test -f "$work/hindi.qkm"
check "same bytes as the reference" cmp -s "$work/hindi.qkm" "$fixtures/compiled/small_hindi.qkm"
check "reports the tables" grep -q 'hindi.qkm (10 keys, 1 digits, 3 forms)' <<<"$out"
check "long tag warning names file and line" grep -q 'hindi.qkt:15: warning: The tag \[xyzlongtag\]' <<<"$out"

out=$(run "$qlm" info "$(winpath "$work/hindi.qkm")" 2>&1); rc=$?; out=${out//$'\r'/}
check "info exits 0" test "$rc" -eq 0
check "info shows the name" grep -q '^name: *Hindi test, second edition$' <<<"$out"
check "info shows the virama" grep -q '^virama: .*(U+094D), mode normal' <<<"$out"
check "info shows the table sizes" grep -q '^keys: *10$' <<<"$out"

printf '#id = b\n#name = Broken\n#vowels\na 0x905\n#fnt = Arial, 12\n' >"$work/bad.qkt"
cp "$work/hindi.qkm" "$work/bad.qkm"
out=$(run "$qlm" compile "$(winpath "$work/bad.qkt")" 2>&1); rc=$?; out=${out//$'\r'/}
check "a bad source fails" test "$rc" -eq 1
check "the error names file, line and text" grep -q 'bad.qkt:5: Error: Unrecognized syntax; Line: #fnt = Arial, 12' <<<"$out"
check "the earlier output stays" cmp -s "$work/bad.qkm" "$work/hindi.qkm"

printf '#vowels\na 0x905\n' >"$work/bare.qkt"
out=$(run "$qlm" compile "$(winpath "$work/bare.qkt")" -o "$(winpath "$work/elsewhere.qkm")" 2>&1); rc=$?; out=${out//$'\r'/}
check "-o names the output" test -f "$work/elsewhere.qkm"
check "missing id is warned about" grep -q 'bare.qkt: warning: the source sets no id' <<<"$out"
check "missing language is warned about" grep -q 'sets no language' <<<"$out"

out=$(run "$qlm" compile "$(winpath "$work/absent.qkt")" 2>&1); rc=$?; out=${out//$'\r'/}
check "a missing source fails" test "$rc" -eq 1
check "and says so" grep -q 'Cannot open the keymap source' <<<"$out"

out=$(run "$qlm" info "$(winpath "$work/bad.qkt")" 2>&1); rc=$?
check "info on a source is refused" test "$rc" -eq 1

# A compiled keymap handed over as a source must not be replaced by an empty one.
mkdir -p "$work/copy"
cp "$work/hindi.qkm" "$work/copy/hindi.qkm"
out=$(run "$qlm" compile "$(winpath "$work/copy/hindi.qkm")" 2>&1); rc=$?; out=${out//$'\r'/}
check "compiling a keymap onto itself fails" test "$rc" -eq 1
check "and says why" grep -q 'would replace its own source' <<<"$out"
check "the keymap stays whole" cmp -s "$work/copy/hindi.qkm" "$work/hindi.qkm"
out=$(run "$qlm" compile "$(winpath "$work/copy/hindi.qkm")" -o "$(winpath "$work/copy/new.qkm")" 2>&1); rc=$?
check "a keymap is no source" test "$rc" -eq 1
check "nothing is written for it" test ! -e "$work/copy/new.qkm"
printf 'notes\n' >"$work/notes.qkt"
out=$(run "$qlm" compile "$(winpath "$work/notes.qkt")" 2>&1); rc=$?
check "a text without sections fails" test "$rc" -eq 1
check "and writes no keymap" test ! -e "$work/notes.qkm"

[ "$failures" -eq 0 ]
