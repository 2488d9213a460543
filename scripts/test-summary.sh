#!/usr/bin/env bash
# Lists every test that did not run, so that a skip cannot pass unseen:
#   scripts/test-summary.sh RESULTS_DIR
# RESULTS_DIR holds what scripts/test-all.sh leaves there: CTest's JUnit files
# (TIER.xml: tests marked skipped, with gtest's reason, and "SKIPPED:" lines
# of the qlm tool's scripts) and logs of gtest programs run directly
# (TIER.log: their "[  SKIPPED ]" lines). Prints "skipped: none" or the count
# and one line per skip; always exits 0.
set -uo pipefail
results=${1:?usage: test-summary.sh RESULTS_DIR}

list=$(
  for file in "$results"/*.xml; do
    [ -f "$file" ] || continue
    awk -v tier="$(basename "$file" .xml)" '
      function unescape(s) { gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); return s }
      function flush() { if (skipped) print tier ": " name (reason != "" ? " (" reason ")" : ""); skipped = 0; reason = ""; next_is_reason = 0 }
      /<testcase / { flush(); match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7)); next }
      /<skipped / { skipped = 1; if (match($0, /message="[^"]*"/)) reason = unescape(substr($0, RSTART + 9, RLENGTH - 10)); next }
      # gtest: "file:line: Skipped" and the reason on the next line.
      next_is_reason { if (skipped && $0 != "") reason = unescape($0); next_is_reason = 0 }
      /: Skipped$/ { next_is_reason = 1 }
      /SKIPPED: / { line = $0; sub(/^.*<system-out>/, "", line); print tier ": " name ": " unescape(line) }
      END { flush() }
    ' "$file"
  done
  for file in "$results"/*.log; do
    [ -f "$file" ] || continue
    grep -E '^\[  SKIPPED \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+' "$file" | sort -u |
      sed "s/^\[  SKIPPED \] /$(basename "$file" .log): /"
  done
)

if [ -z "$list" ]; then
  echo "skipped: none"
else
  echo "skipped: $(printf '%s\n' "$list" | wc -l)"
  printf '%s\n' "$list" | sed 's/^/  /'
fi
exit 0
