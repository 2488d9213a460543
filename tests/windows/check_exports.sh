#!/usr/bin/env bash
# A DLL exports every function its header declares under its plain name (plus
# any extra names given) and imports nothing but Windows system DLLs (and the
# project's DLLs allowed by name).
# usage: check_exports.sh X.dll exports.h ["extra export names"] ["allowed.dll ..."]
set -u
dll=$1 header=$2 extra=${3:-} allowed_dlls=${4:-}
objdump=i686-w64-mingw32-objdump
exported=$($objdump -p "$dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' | grep -E '^\s+\[' | awk '{print $NF}' | sort)
expected=$( (grep -oE 'QLM_API +[A-Za-z0-9_]+\(' "$header" | awk '{print $2}' | tr -d '('; for n in $extra; do echo "$n"; done) | sort)
status=0
if [ "$exported" != "$expected" ]; then
  echo "FAILED: exports differ from the header (< exported, > header):"
  diff <(echo "$exported") <(echo "$expected")
  status=1
else
  echo "ok: $(echo "$exported" | wc -l) exports, all undecorated"
fi
imports=$($objdump -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
allowed='kernel32|user32|advapi32|shell32|version|msvcrt|gdi32|usp10|odbc32|comctl32|comdlg32|ole32'
for name in $allowed_dlls; do allowed="$allowed|$(echo "${name%.dll}" | tr 'A-Z' 'a-z')"; done
unexpected=$(echo "$imports" | grep -vE "^($allowed)\.dll$")
if [ -n "$unexpected" ]; then
  echo "FAILED: imports beyond the allowed DLLs: $unexpected"
  status=1
else
  echo "ok: imports only $(echo $imports)"
fi
exit $status
