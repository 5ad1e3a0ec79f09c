#!/usr/bin/env bash
# Runs every benchmark program built under bench/: on SQLite always, and on
# PostgreSQL as well when the server binaries are installed (a throw-away
# cluster on 127.0.0.1, removed afterwards).
set -uo pipefail
BUILD=$1; shift || true

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PGDIR=""
PGPORT=${VELMAR_BENCH_PG_PORT:-55433}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_pg() {
  if [ -n "$PGDIR" ] && [ -d "$PGDIR" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PGDIR"
  fi
}
trap stop_pg EXIT

if [ -z "${VELMAR_TEST_PG:-}" ] && [ -n "$PGBIN" ] && [ -x "$PGBIN/initdb" ]; then
  PGDIR=$(mktemp -d /tmp/velmar-bench-pg.XXXXXX)
  chmod 755 "$PGDIR"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PGDIR"
  # Trust on loopback only: the cluster lives for this run and listens nowhere else.
  if as_pg "$PGBIN/initdb" -D "$PGDIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 &&
     as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w -t 60 \
       -o "-p $PGPORT -k $PGDIR -c listen_addresses=127.0.0.1" start >/dev/null; then
    export VELMAR_TEST_PG="Engine=postgres;Host=127.0.0.1;Port=$PGPORT;User=postgres;Auth=os;Database=master"
  else
    echo "run-bench: PostgreSQL could not be started; SQLite only" >&2
  fi
fi

found=0
rc=0
for b in "$BUILD"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" "$@" || rc=1
done
[ $found -eq 1 ] || echo "no benchmarks yet"
exit $rc
