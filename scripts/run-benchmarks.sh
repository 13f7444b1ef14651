#!/usr/bin/env bash
# Runs every benchmark of the release build side by side with its baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
for bench in build/release/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
