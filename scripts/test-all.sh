#!/usr/bin/env bash
# Builds and runs every test:
#   tier 1  the portable core natively, with AddressSanitizer and UBSan, the
#           concurrency tests with ThreadSanitizer, and the dictionary tests
#           once more on a private PostgreSQL server;
#   tier 2  the same tests plus the Windows-only ones, cross-compiled with
#           mingw-w64 and run under Wine (headless, own Xvfb and prefix);
#   then a short run of each fuzz target, so that they keep building and
#   the seed corpora keep passing.
# Installs what it needs first. Exits non-zero when anything fails. Ends, pass
# or fail, with the list of tests that did not run (native and Wine).
#
#   scripts/test-all.sh            everything
#   scripts/test-all.sh --native   tier 1's native CTest run only: the quick check
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

native_only=
case "${1:-}" in
  "") ;;
  --native) native_only=1 ;;
  *) echo "usage: scripts/test-all.sh [--native]" >&2; exit 2 ;;
esac

"$repo/scripts/install-deps.sh"
jobs=2

# JUnit files and logs for the closing list of skipped tests.
results="$repo/build/test-results"
rm -rf "$results"
mkdir -p "$results"
wine_started=
finish() {
  local status=$?
  if [ -n "$wine_started" ]; then wine_down; fi
  echo "== tests that did not run"
  "$repo/scripts/test-summary.sh" "$results"
  exit "$status"
}
trap finish EXIT

echo "== tier 1: native build with sanitizers"
cmake -S . -B build/native-asan -DQLM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native-asan -j"$jobs"
ctest --test-dir build/native-asan -j"$jobs" --output-on-failure --output-junit "$results/native.xml"
if [ -n "$native_only" ]; then
  echo "== native tests passed (--native: no PostgreSQL, Wine or fuzz runs)"
  exit 0
fi

echo "== ThreadSanitizer: several threads typing at once on keymaps loaded on first use"
cmake -S . -B build/native-tsan -DQLM_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native-tsan --target concurrency_tests -j"$jobs"
ctest --test-dir build/native-tsan -L concurrency --output-on-failure --output-junit "$results/tsan.xml"

echo "== dictionary tests on PostgreSQL (a private server, stopped afterwards)"
"$repo/scripts/dictionary-postgres-test.sh" build/native-asan/tests/dictionary_tests | tee "$results/postgres.log"

echo "== tier 2: Windows build under Wine"
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
# shellcheck source=scripts/wine-env.sh
. "$repo/scripts/wine-env.sh"
wine_up
wine_started=1
# Wine is up first: the build compiles the shipped keymaps with qlm.exe.
cmake --build build/windows -j"$jobs"
ctest --test-dir build/windows -j"$jobs" --output-on-failure --output-junit "$results/windows.xml"

echo "== fuzz targets: a short run of each (scripts/fuzz.sh SECONDS for longer)"
wine_down
wine_started=
"$repo/scripts/fuzz.sh" 10

echo "== all tests passed"
