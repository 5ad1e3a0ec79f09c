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
  # The server is installed, so the run was meant to cover it: a green run on
  # SQLite alone would hide every PostgreSQL fault.
  echo "run-tests: PostgreSQL is installed but could not be started; failing" >&2
  exit 1
fi

echo "run-tests: engines: $engines"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
rc=$?
echo "run-tests: engines tested: $engines"
exit $rc
