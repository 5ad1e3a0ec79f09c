#!/usr/bin/env bash
# Runs every benchmark program built under bench/.
set -euo pipefail
BUILD=$1; shift || true
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" "$@"
done
[ $found -eq 1 ] || echo "no benchmarks yet"
