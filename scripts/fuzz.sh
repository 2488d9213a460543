#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) in build/fuzz and runs each
# for SECONDS (default 60), starting from a scratch copy of its seed corpus in
# fuzz/corpus/ (the keymap engine's also from the shipped keymaps, compiled
# by that build). Crashes, leaks, timeouts and out-of-memory inputs are written to
# build/fuzz/artifacts/TARGET/. Exits non-zero when any target found something.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
seconds=${1:-60}
case $seconds in ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2;; esac

"$repo/scripts/install-deps.sh"
build="$repo/build/fuzz"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQLM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz keymaps >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/started"
mkdir -p "$build/logs"
export UBSAN_OPTIONS=print_stacktrace=1

# target, then its own options
targets=(
  "fuzz_keymap_reader -max_len=65536"
  "fuzz_keymap_engine -max_len=65536"
  "fuzz_summary_reader -max_len=65536"
  "fuzz_compiler -max_len=65536 -dict=$repo/fuzz/keymap_source.dict"
  "fuzz_word_list -max_len=65536"
  "fuzz_whole_text -max_len=4096"
)
findings=0
for spec in "${targets[@]}"; do
  read -r target options <<<"$spec"
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts" "$work/$target"
  cp "$repo/fuzz/corpus/$target/." -r "$work/$target/"
  [ "$target" != fuzz_keymap_engine ] || cp "$build/compiled-keymaps/"*.qkm "$work/$target/"
  log="$build/logs/$target.log"
  rc=0
  # shellcheck disable=SC2086  # options are separate words
  "$build/fuzz/$target" "$work/$target" $options -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$artifacts" -type f -newer "$work/started" | sort)
  if [ "$rc" -ne 0 ] || [ -n "$found" ]; then
    findings=$((findings + 1))
    echo "$target: FOUND (exit $rc) after ${execs:-?} executions; log $log"
    [ -z "$found" ] || sed 's/^/  /' <<<"$found"
  else
    echo "$target: clean, ${execs:-?} executions (${rate:-?}/s) in ${seconds}s"
  fi
done
[ "$findings" -eq 0 ]
