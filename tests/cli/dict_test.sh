#!/usr/bin/env bash
# qlm dict, run as a user runs it, on a scratch SQLite database and odbc.ini:
# EMULATOR (empty natively, Wine for the Windows build) QLM KEYMAP_DIR
set -u
emulator=$1 qlm=$2 keymaps=$3
. "$(dirname "$0")/common.sh"
# Unix paths even under Wine: the driver and the driver manager are Linux libraries.
export ODBCINI="$work/odbc.ini" XDG_DATA_HOME="$work/data"
database="$work/data/quilmar/dictionary.db"
kd=(--keymap-dir "$(winpath "$keymaps")")
kamal=कमल kaamal=कामल nagar=नगर

printf '[other]\nDriver=Elsewhere\n\n[qlmdict]\nDriver=SQLite3\nDatabase=/old.db\n' >"$ODBCINI"
out=$(run "$qlm" dict init 2>&1); rc=$?; out=${out//$'\r'/}
check "init exits 0" test "$rc" -eq 0
check "init creates the default database" test -s "$database"
check "init replaces the data source" test "$(grep -c '^\[qlmdict\]' "$ODBCINI")" -eq 1
check "init points it at the database" grep -qx "Database=$database" "$ODBCINI"
check "init keeps other data sources" grep -qx 'Driver=Elsewhere' "$ODBCINI"
out=$(run "$qlm" dict init 2>&1); rc=$?
check "init again on the same database" test "$rc" -eq 0

printf '// Hindi\n1\n%s\n%s\n%s\nit'"'"'s\n' "$kamal" "$kaamal" "$nagar" >"$work/words.qkd"
out=$(run "$qlm" dict import "$(winpath "$work/words.qkd")" "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "import exits 0" test "$rc" -eq 0
check "import counts" grep -qx 'Successfully added 4 records, found 0 duplicates' <<<"$out"
out=$(run "$qlm" dict import "$(winpath "$work/words.qkd")" "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "second import: all duplicates" grep -qx 'Successfully added 0 records, found 4 duplicates' <<<"$out"
printf '1\n%s\n\377bad\n%s\n' "$nagar" "$(printf 'z%.0s' $(seq 255))" >"$work/skipped.qkd"
out=$(run "$qlm" dict import "$(winpath "$work/skipped.qkd")" "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "import tells the lines skipped" grep -qx 'skipped 2 lines: not UTF-8 or too long' <<<"$out"

out=$(run "$qlm" dict check "$nagar" --keymap hindi "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "check a known word" grep -qx "$nagar: known" <<<"$out"
out=$(run "$qlm" dict check "it's" --keymap hindi "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "check a word with a quote" grep -qx "it's: known" <<<"$out"
out=$(run "$qlm" dict check "${nagar}x" --keymap hindi "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "check an unknown word" grep -qx "${nagar}x: not known" <<<"$out"
out=$(run "$qlm" dict check "$nagar" --keymap tamil "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "words belong to their language" grep -qx "$nagar: not known" <<<"$out"
out=$(run "$qlm" dict suggest "$kamal" --keymap hindi "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "suggest exits 0" test "$rc" -eq 0
check "suggest finds the word that sounds alike" grep -qx "$kaamal" <<<"$out"
check "suggest leaves out the others" test "$(grep -c "$nagar" <<<"$out")" -eq 0
out=$(run "$qlm" dict alternates hindi aa "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "alternates of aa include A" grep -qw 'A' <<<"$out"

seq 1 10001 | sed 's/^/w/' | { echo 2; cat; } >"$work/long.qkd"
out=$(run "$qlm" dict import "$(winpath "$work/long.qkd")" "${kd[@]}" 2>&1); out=${out//$'\r'/}
check "progress on a long import" grep -qx 'qlm: 10000 words...' <<<"$out"
check "long import counts" grep -qx 'Successfully added 10001 records, found 0 duplicates' <<<"$out"

printf '99\n%s\n' "$kamal" >"$work/unknown.qkd"
out=$(run "$qlm" dict import "$(winpath "$work/unknown.qkd")" "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "unknown language fails" test "$rc" -eq 1
check "unknown language says so" grep -q 'unknown language 99' <<<"$out"
out=$(run "$qlm" dict import "$(winpath "$work/missing.qkd")" "${kd[@]}" 2>&1); rc=$?
check "missing word list fails" test "$rc" -eq 1

printf '[elsewhere]\nDriver=SQLite3\nDatabase=%s\n' "$database" >"$ODBCINI"
out=$(run "$qlm" dict import "$(winpath "$work/words.qkd")" "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
check "missing data source fails cleanly" test "$rc" -eq 1
check "missing data source says why" grep -qi 'data source' <<<"$out"
out=$(run "$qlm" dict check "$nagar" --keymap hindi "${kd[@]}" 2>&1); rc=$?
check "check without data source fails cleanly" test "$rc" -eq 1

# Locked by another writer: the driver gives up after its busy timeout. The
# writer says when it holds the lock (a file made after BEGIN EXCLUSIVE) and
# keeps it until told to let go, however slowly either side runs.
printf '[qlmdict]\nDriver=SQLite3\nDatabase=%s\nTimeout=200\n' "$database" >"$ODBCINI"
if command -v sqlite3 >/dev/null; then
  held="$work/lock-held" release="$work/lock-release"
  {
    echo 'BEGIN EXCLUSIVE;'
    printf '.shell touch %s\n' "$held"  # sqlite3 runs it once BEGIN has the lock
    for _ in $(seq 1200); do [ -e "$release" ] && break; sleep 0.05; done
    echo 'COMMIT;'
  } | sqlite3 -bail "$database" &
  locker=$!
  for _ in $(seq 1200); do [ -e "$held" ] && break; sleep 0.05; done
  check "the other writer holds the lock" test -e "$held"
  out=$(run "$qlm" dict import "$(winpath "$work/words.qkd")" "${kd[@]}" 2>&1); rc=$?; out=${out//$'\r'/}
  touch "$release"
  wait "$locker"
  check "locked database fails cleanly" test "$rc" -eq 1
  check "locked database says why" grep -qi 'locked' <<<"$out"
else
  # The test command installs sqlite3: without it the setup is broken.
  check "sqlite3 is installed (scripts/install-deps.sh)" false
fi

# Read-only for the user who runs qlm (root writes anyway, so another user).
if [ -z "$emulator" ] && [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null &&
   runuser -u nobody -- test -x "$qlm" -a -r "$keymaps/metafone.qkm" 2>/dev/null; then
  printf '[qlmdict]\nDriver=SQLite3\nDatabase=%s\n' "$database" >"$ODBCINI"
  # unixODBC reads a user odbc.ini only when that user may write it.
  chmod 755 "$work" && chmod 666 "$ODBCINI" && chmod 644 "$work/words.qkd" && chmod 444 "$database"
  out=$(runuser -u nobody -- env ODBCINI="$ODBCINI" QUILMAR_REGISTRY="$work/nobody.reg" \
        "$qlm" dict import "$work/words.qkd" "${kd[@]}" 2>&1); rc=$?
  check "read-only database fails cleanly" test "$rc" -eq 1
  check "read-only database says why" grep -qi 'readonly' <<<"$out"
else
  skip "read-only database" "needs a native run as root, with runuser, to act as another user"
fi

[ "$failures" -eq 0 ]
