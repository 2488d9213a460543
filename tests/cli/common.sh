# Shared by the tests of the qlm tool; source it after setting $emulator
# (empty natively, the Wine runner for the Windows build).
#
# Output is captured without a pipe so that $? is qlm's own exit code; Windows
# line ends are dropped afterwards. The scripts keep the last run's output in
# $out; a failed check shows it, with the last command run and its exit code.
work=$(mktemp -d)
failures=0
skipped=0
out=
# The closing line says how many checks failed or were skipped.
trap 'echo "$failures failed, $skipped skipped"; rm -rf "$work"' EXIT

run() {
  # Kept in a file: run is mostly called inside $(...), a subshell.
  printf '%q ' "$@" >"$work/.last-run"
  local status=0
  if [ -n "$emulator" ]; then "$emulator" "$@" || status=$?; else "$@" || status=$?; fi
  echo "$status" >"$work/.last-status"
  return "$status"
}
# Paths handed to a Windows program must be Windows paths.
winpath() { if [ -n "$emulator" ]; then winepath -w "$1" 2>/dev/null; else printf '%s' "$1"; fi; }

export QUILMAR_REGISTRY="$work/settings.reg"
# Natively the summary file goes below TMPDIR. Not under Wine: wineserver keeps
# its socket below TMPDIR, and the Windows side has its own temporary directory.
[ -n "$emulator" ] || { mkdir -p "$work/tmp"; export TMPDIR="$work/tmp"; }

# A failed check says what was expected (the check itself, with its pattern or
# file names expanded), which command ran last and what it printed.
explain_failure() {
  printf '  expected: %s\n' "$(printf '%q ' "$@")"
  if [ "$1" = cmp ] && [ "${2:-}" = -s ] && [ -f "${3:-}" ] && [ -f "${4:-}" ]; then
    printf '  %s\n' "$(cmp "$3" "$4" 2>&1)"
  fi
  if [ -s "$work/.last-run" ]; then
    printf '  last run: %s\n' "$(cat "$work/.last-run")"
    printf '  its exit code: %s\n' "$(cat "$work/.last-status" 2>/dev/null)"
  fi
  if [ -n "$out" ]; then
    printf '  last output captured ($out):\n'
    printf '%s\n' "$out" | head -n 40 | sed 's/^/    | /'
    [ "$(printf '%s\n' "$out" | wc -l)" -le 40 ] || printf '    | ... (%s lines in all)\n' "$(printf '%s\n' "$out" | wc -l)"
  else
    printf '  no output captured ($out is empty)\n'
  fi
}

check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    explain_failure "$@"
    failures=$((failures + 1))
  fi
}

# A case this machine cannot run, said out loud: the summary of the test
# command lists every SKIPPED line. Only for what the setup cannot provide
# (a Windows-only or root-only path), never for a missing package.
skip() {  # description, reason
  echo "SKIPPED: $1 ($2)"
  skipped=$((skipped + 1))
}
