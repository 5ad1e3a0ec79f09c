#!/usr/bin/env bash
# Runs every benchmark program built under bench/: on SQLite always, and on
# PostgreSQL as well when the server binaries are installed (a throw-away
# cluster on 127.0.0.1, removed afterwards).
set -uo pipefail
BUILD=$1; shift || true

. "$(dirname "$0")/../tools/pg-throwaway.sh"
# Measured with the server's ordinary durability settings.
pg_throwaway_start "${VELMAR_BENCH_PG_PORT:-55433}" || echo "run-bench: PostgreSQL could not be started; SQLite only" >&2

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
