# Shared by the tests of the qlm tool; source it after setting $emulator
# (empty natively, the Wine runner for the Windows build).
#
# Output is captured without a pipe so that $? is qlm's own exit code; Windows
# line ends are dropped afterwards.
run() { if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi; }
# Paths handed to a Windows program must be Windows paths.
winpath() { if [ -n "$emulator" ]; then winepath -w "$1" 2>/dev/null; else printf '%s' "$1"; fi; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILMAR_REGISTRY="$work/settings.reg"
# Natively the summary file goes below TMPDIR. Not under Wine: wineserver keeps
# its socket below TMPDIR, and the Windows side has its own temporary directory.
[ -n "$emulator" ] || { mkdir -p "$work/tmp"; export TMPDIR="$work/tmp"; }

failures=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
