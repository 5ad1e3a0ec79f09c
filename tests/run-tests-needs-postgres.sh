#!/usr/bin/env bash
# The test runner fails when PostgreSQL is installed but does not start,
# instead of passing on SQLite alone. Here its server binaries are stand-ins
# that always fail.
set -u
BUILD=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in initdb pg_ctl; do
  printf '#!/bin/sh\necho "%s: cannot start" >&2\nexit 1\n' "$tool" >"$fake/$tool"
  chmod +x "$fake/$tool"
done
out=$(env -u VELMAR_TEST_PG PG_THROWAWAY_BIN="$fake" \
      "$(dirname "$0")/run-tests.sh" "$BUILD" -R '^no-such-test$' 2>&1)
rc=$?
echo "$out"
if [ $rc -eq 0 ]; then
  echo "FAIL: the run passed although PostgreSQL did not start" >&2
  exit 1
fi
echo "$out" | grep -q "could not be started" || { echo "FAIL: no reason given" >&2; exit 1; }
echo "PASS"
