#!/usr/bin/env bash
# QlmKMap.dll exports every function of exports.h under its plain name, plus
# KMap::LoadKMap, and imports nothing but Windows system DLLs.
# usage: check_exports.sh QlmKMap.dll exports.h
set -u
dll=$1 header=$2
objdump=i686-w64-mingw32-objdump
exported=$($objdump -p "$dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' | grep -E '^\s+\[' | awk '{print $NF}' | sort)
expected=$( (grep -oE 'QLM_API +qlm[A-Za-z0-9]+' "$header" | awk '{print $2}'; echo _ZN4KMap8LoadKMapEPKci) | sort)
status=0
if [ "$exported" != "$expected" ]; then
  echo "FAILED: exports differ from the header (< exported, > header):"
  diff <(echo "$exported") <(echo "$expected")
  status=1
else
  echo "ok: $(echo "$exported" | wc -l) exports, all undecorated"
fi
imports=$($objdump -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
allowed='^(kernel32|user32|advapi32|shell32|version|msvcrt|gdi32|usp10|odbc32|comctl32|comdlg32|ole32)\.dll$'
unexpected=$(echo "$imports" | grep -vE "$allowed")
if [ -n "$unexpected" ]; then
  echo "FAILED: imports beyond the system DLLs: $unexpected"
  status=1
else
  echo "ok: imports only $(echo $imports)"
fi
exit $status
