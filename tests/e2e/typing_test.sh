#!/usr/bin/env bash
# Types into a window of one process while another holds the hook, and reads
# the text back. Runs under the Xvfb and Wine prefix of scripts/wine-env.sh;
# starts openbox there (focus between programs) unless a window manager runs.
#   typing_test.sh BIN_DIR COMPILED_KEYMAP_DIR
set -u
bin=$1 keymaps=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qlm-typing.XXXXXX")
host_pid= target_pid= openbox_pid=
failures=0

wait_for() {  # seconds command...: true once the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
has_line() { grep -qE "$2" "$1" 2>/dev/null; }
stop_pid() {  # pid: waits a while for it to end, then ends it
  [ -n "$1" ] || return 0
  wait_for 10 bash -c "! kill -0 $1 2>/dev/null" || kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
tool() { wine "$bin/typing_tool.exe" "$@" </dev/null 2>>"$work/tool.log"; }
cleanup() {
  if [ -n "$target_pid" ]; then tool close QlmTypingTarget; stop_pid "$target_pid"; fi
  if [ -n "$host_pid" ]; then tool close QlmTypingHost; stop_pid "$host_pid"; fi
  if [ -n "$openbox_pid" ]; then kill "$openbox_pid" 2>/dev/null; wait "$openbox_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

: "${DISPLAY:?no DISPLAY: source scripts/wine-env.sh and call wine_up}"
# A window manager that ended leaves its check property on the root window:
# it runs only while the window named there exists.
wm_runs() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -oE '0x[0-9a-f]+') &&
    xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
if ! wm_runs; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  wait_for 20 wm_runs || { echo "FAILED: openbox did not start"; cat "$work/openbox.log"; exit 1; }
fi

wine "$bin/typing_host.exe" "$(winepath -w "$keymaps")" hindi </dev/null >"$work/host.log" 2>&1 &
host_pid=$!
if ! wait_for 60 has_line "$work/host.log" '^ready'; then
  echo "FAILED: the host did not install the hook:"; cat "$work/host.log"; exit 1
fi

# Openbox may still be busy with the window's mapping: ask again until it is active.
activate() {
  local deadline=$((SECONDS + 30))
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null
  done
}
text_is() { [ "$(tool read "$1")" = "$2" ]; }
codes() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx2 | tr -s ' \n' ' '; }

# One case: keymap, edit to type into (1 plain, 2 password), then pairs of
# (xdotool action, text of that edit afterwards).
run_case() {
  local name=$1 keymap=$2 edit=$3; shift 3
  # QLM_TYPING_CASE=TEXT runs only the cases whose name contains TEXT.
  [[ "$name" == *"${QLM_TYPING_CASE:-}"* ]] || return 0
  local failures_before=$failures
  tool kmap "$keymap" || { fail "$name: keymap $keymap not selected"; return; }
  local option=""; [ "$edit" = 2 ] && option=password
  wine "$bin/typing_target.exe" $option </dev/null >"$work/target.log" 2>&1 &
  target_pid=$!
  local window
  window=$(timeout 30 xdotool search --sync --name '^QlmTypingTarget$' | head -1)
  if [ -z "$window" ]; then fail "$name: no target window"; stop_pid "$target_pid"; target_pid=; return; fi
  if ! activate "$window"; then
    fail "$name: the target window could not be activated"
  elif ! wait_for 20 has_line "$work/target.log" "^focus $edit hooked=1"; then
    fail "$name: the hook did not reach the target's edit $edit"; cat "$work/target.log"
  else
    local typed=""
    while [ $# -ge 2 ]; do
      local action=$1 expected=$2; shift 2
      typed="$typed${typed:+, }$action"
      case $action in
        key:*) xdotool key --clearmodifiers "${action#key:}" ;;
        clip:*) tool clip "${action#clip:}" || { fail "$name: clipboard not set"; break; } ;;
        *) xdotool type --delay 40 "$action" ;;
      esac
      if ! wait_for 20 text_is "$edit" "$expected"; then
        local found; found=$(tool read "$edit")
        fail "$name: typed [$typed]"
        echo "  expected: '$expected' ($(codes "$expected"))"
        echo "  found:    '$found' ($(codes "$found"))"
        break
      fi
    done
    [ "$edit" = 2 ] && ! text_is 1 "" && fail "$name: the plain edit changed: '$(tool read 1)'"
  fi
  tool close QlmTypingTarget
  stop_pid "$target_pid"; target_pid=
  [ "$failures" -eq "$failures_before" ] && echo "ok: $name"
}

run_case "Hindi sentence" hindi 1 "namaste duniyaa. " "नमस्ते दुनिया। "
run_case "Tamil sentence" tamil 1 "vaNakkam tamizh " "வணக்கம் தமிழ் "
run_case "Malayalam sentence" malayalam 1 "kEraLaM malayaaLaM " "കേരളം മലയാളം "
run_case "Backspace correction" hindi 1 "kam" "कम" "key:BackSpace" "क" "la " "कल "
# Converted, the v of Ctrl+V would be a letter; passed on, it pastes.
run_case "Ctrl held is not converted" hindi 1 "kaa " "का " "clip:xyz" "का " "key:ctrl+v" "का xyz"
run_case "password field keeps Latin letters" hindi 2 "namaste " "namaste "

# The host heard of the focus and keymap changes.
[ -n "${QLM_TYPING_CASE:-}" ] || has_line "$work/host.log" '^notify [0-9]+ kmap=tamil' || fail "no notification of the Tamil keymap reached the host"
tool close QlmTypingHost
stop_pid "$host_pid"
has_line "$work/host.log" '^unhooked' || fail "the host did not unhook"
host_pid=
if [ "$failures" -ne 0 ]; then
  echo "host log:"; cat "$work/host.log"
  exit 1
fi
echo "all typing cases passed"
