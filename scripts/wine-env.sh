# Headless Wine for the tests: source this, then wine_up; ...; wine_down.
#
#   . scripts/wine-env.sh && wine_up && trap wine_down EXIT
#
# Starts a private Xvfb on a free display and a persistent wineserver for
# WINEPREFIX (default: <repo>/build/wineprefix), creating the prefix on first use.
# wine_down stops only this prefix's server and the Xvfb started here.

QLM_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# An unset WINEPREFIX would silently create and use ~/.wine.
export WINEPREFIX="${WINEPREFIX:-$QLM_REPO/build/wineprefix}"
# -all alone hides "Library X.dll not found": the program just exits with 53.
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine takes its Windows locale, and so the ANSI code page the conversions use,
# from the caller's Unix locale: a Hindi locale gives UTF-8 (65001), a Russian
# one 1251. The tests expect Windows-1252 (English, United States), whatever
# the machine's locale; C.UTF-8 exists everywhere and maps to it.
export LC_ALL=C.UTF-8

wine_up() {
  local display_file="$WINEPREFIX.display"
  if [ -n "${WINE_XVFB_PID:-}" ] && kill -0 "$WINE_XVFB_PID" 2>/dev/null; then
    return 0   # already up
  fi
  mkdir -p "$WINEPREFIX" || return 1
  rm -f "$display_file"
  # -displayfd: Xvfb picks a free display and writes its number to fd 9.
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$display_file" >/dev/null 2>&1 &
  WINE_XVFB_PID=$!
  local _
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  if [ ! -s "$display_file" ]; then
    echo "wine_up: Xvfb did not start" >&2
    kill "$WINE_XVFB_PID" 2>/dev/null
    unset WINE_XVFB_PID
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"

  # First, so that no short-lived server (e.g. wineboot's) is running; exit
  # code 2 means one already runs for this prefix.
  wineserver -p || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    # A crash must print a backtrace and exit, not wait for ever in a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    wine regedit /s "$(winepath -w "$QLM_REPO/scripts/wine-fonts.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1
    # Menus, balloons and dialogs draw with Tahoma, missing here (DejaVu Sans
    # instead): link Devanagari to both so that it is not drawn as boxes.
    local ui_font
    for ui_font in Tahoma 'DejaVu Sans'; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$ui_font" \
        /t REG_MULTI_SZ /d 'Lohit-Devanagari.ttf,Lohit Devanagari' /f </dev/null >/dev/null 2>&1
    done
  fi
  # Wine's services inherit the output of the process that starts them; start
  # them now with nothing attached, or a captured run (ctest, $(...)) waits for ever.
  wine cmd /c exit </dev/null >/dev/null 2>&1
  return 0
}

wine_down() {
  wineserver -k 2>/dev/null || true   # this prefix's processes only
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null
    wait "$WINE_XVFB_PID" 2>/dev/null
    unset WINE_XVFB_PID
  fi
  rm -f "$WINEPREFIX.display"
  return 0
}
