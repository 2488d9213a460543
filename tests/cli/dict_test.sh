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

# Whatever odbc.ini holds, init registers the data source once and keeps every
# other line. Cases: name, then the file's text (printf format).
ini_cases=(
  "empty file" ''
  "one blank line before ours" '\n[qlmdict]\nDriver=SQLite3\n'
  "only blank lines" '\n\n\n'
  "no final line end" '[other]\nKEEP=1'
  "ours between two others" '[a]\nKEEP=1\n\n  [QlmDict]  \nDriver=Old\n[b]\nKEEP=2\n'
  "CRLF line ends" '[a]\r\nKEEP=1\r\n[qlmdict]\r\nDriver=Old\r\n'
  "ours twice" '[qlmdict]\nDriver=Old\n[a]\nKEEP=1\n[qlmdict]\nDriver=Older\n'
  "no sections" 'KEEP=1\n; a comment\n'
  "binary junk" '\001\377[\n]\nKEEP=1\n'
)
for ((i = 0; i < ${#ini_cases[@]}; i += 2)); do
  what=${ini_cases[i]}
  printf "${ini_cases[i + 1]}" >"$ODBCINI"
  kept=$(grep -c 'KEEP=' "$ODBCINI")
  out=$(run "$qlm" dict init 2>&1); rc=$?; out=${out//$'\r'/}
  check "odbc.ini with $what: init exits 0" test "$rc" -eq 0
  check "odbc.ini with $what: one data source qlmdict" test "$(grep -ci '^ *\[qlmdict\]' "$ODBCINI")" -eq 1
  check "odbc.ini with $what: it names the database" grep -qx "Database=$database" "$ODBCINI"
  check "odbc.ini with $what: no old driver left" test "$(grep -c 'Driver=Old' "$ODBCINI")" -eq 0
  check "odbc.ini with $what: other lines kept" test "$(grep -c 'KEEP=' "$ODBCINI")" -eq "$kept"
done

# odbc.ini may hold other sources' passwords: it keeps its mode, stays where a
# link points, and a new one is the user's alone.
if [ -z "$emulator" ]; then
  printf '[secret]\nPassword=x\n' >"$ODBCINI"; chmod 600 "$ODBCINI"
  run "$qlm" dict init >/dev/null 2>&1
  check "init keeps the mode of odbc.ini" test "$(stat -c %a "$ODBCINI")" = 600
  rm -f "$ODBCINI"
  run "$qlm" dict init >/dev/null 2>&1
  check "a new odbc.ini is the user's alone" test "$(stat -c %a "$ODBCINI")" = 600
  mkdir -p "$work/etc"; printf '[secret]\nPassword=x\n' >"$work/etc/odbc.ini"; chmod 640 "$work/etc/odbc.ini"
  rm -f "$ODBCINI"; ln -s etc/odbc.ini "$ODBCINI"
  run "$qlm" dict init >/dev/null 2>&1
  check "a linked odbc.ini stays a link" test -L "$ODBCINI"
  check "the file it points at gets the data source" grep -qx "Database=$database" "$work/etc/odbc.ini"
  check "the file it points at keeps its mode" test "$(stat -c %a "$work/etc/odbc.ini")" = 640
  rm -f "$ODBCINI"
fi

# Several inits at once: each one has a temporary file of its own.
printf '[other]\nKEEP=1\n' >"$ODBCINI"
pids=()
for n in 1 2 3 4 5 6; do run "$qlm" dict init >"$work/init$n.out" 2>&1 & pids+=($!); done
failed_inits=0
n=0
for pid in "${pids[@]}"; do
  n=$((n + 1))
  if ! wait "$pid"; then
    failed_inits=$((failed_inits + 1))
    echo "init $n of 6 failed:"; sed 's/^/    | /' "$work/init$n.out"
  fi
done
check "inits at the same time all succeed" test "$failed_inits" -eq 0
check "inits at the same time leave one data source" test "$(grep -c '^\[qlmdict\]' "$ODBCINI")" -eq 1
check "inits at the same time leave no temporary file" test -z "$(ls "$work" | grep '\.tmp$')"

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
# A case of POSIX file rights: the native run has it, the Wine run (where the
# database is the same SQLite file under the same rules) does not repeat it.
if [ -n "$emulator" ]; then
  :
elif [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null &&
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
