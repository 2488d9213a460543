#!/usr/bin/env bash
# Runs the dictionary tests against PostgreSQL: a private server on loopback
# (its own data directory, a free port, the unix socket in the same scratch
# directory), reached through the odbc-postgresql driver by a scratch data
# source "qlmdict". The server is stopped and everything removed at the end.
#
#   scripts/dictionary-postgres-test.sh BUILD/tests/dictionary_tests
set -euo pipefail
tests="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

work=$(mktemp -d /tmp/qlm-postgres.XXXXXX)
chmod 755 "$work"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  chown postgres: "$work"
  as_owner=(runuser -u postgres --)
fi
stop() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT

"${as_owner[@]}" "$bin/initdb" -D "$work/data" -U qlm -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; exit 1; }
started=
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  if "${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 30 \
       -o "-p $port -k $work -c listen_addresses=127.0.0.1" start >/dev/null 2>&1; then
    started=1
    break
  fi
done
[ -n "$started" ] || { echo "PostgreSQL did not start" >&2; cat "$work/server.log" >&2 || true; exit 1; }

"$bin/psql" -h "$work" -p "$port" -U qlm -d postgres -qAt -c "CREATE DATABASE qlmdict" >/dev/null
"$bin/psql" -h "$work" -p "$port" -U qlm -d qlmdict -qAt -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE TABLE dict (word VARCHAR(255) NOT NULL, language INTEGER NOT NULL,
                   metaphone VARCHAR(255) NOT NULL, UNIQUE (word, language));
CREATE INDEX dict_language_metaphone ON dict (language, metaphone);
CREATE TABLE langid (id INTEGER NOT NULL PRIMARY KEY, lang VARCHAR(255) NOT NULL);
INSERT INTO langid VALUES (1, 'Hindi'), (2, 'Marathi'), (3, 'Sanskrit'), (4, 'Bengali'), (5, 'Gurumukhi'),
  (6, 'Gujarati'), (7, 'Oriya'), (8, 'Tamil'), (9, 'Telugu'), (10, 'Kannada'), (11, 'Malayalam');
SQL

# The first line marks the data source as one the tests may empty.
cat >"$work/odbc.ini" <<INI
; quilmar scratch data source
[qlmdict]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=qlmdict
Username=qlm
Password=vocb
INI
echo "== dictionary tests on PostgreSQL (port $port)"
ODBCINI="$work/odbc.ini" "$tests" --gtest_filter='Dictionary*' --gtest_brief=1
