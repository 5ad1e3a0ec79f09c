#!/usr/bin/env bash
# Runs every test through CTest: on SQLite always, and on PostgreSQL as well when
# the server binaries are installed (a throw-away cluster on 127.0.0.1, removed afterwards).
set -uo pipefail
BUILD=$1; shift || true
. "$(dirname "$0")/../tools/pg-throwaway.sh"

engines="SQLite"
if pg_throwaway_start "${VELMAR_TEST_PG_PORT:-55432}" \
     "-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200"; then
  engines="SQLite, PostgreSQL"
elif [ -n "$PG_THROWAWAY_BIN" ]; then
  echo "run-tests: PostgreSQL could not be started; testing on SQLite only" >&2
fi

echo "run-tests: engines: $engines"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
rc=$?
echo "run-tests: engines tested: $engines"
exit $rc
