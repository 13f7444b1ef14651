#!/usr/bin/env bash
# Runs every benchmark of the release build side by side with its baseline.
# The web view benchmark opens windows: without a display the whole run goes
# under its own X server and session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${AMBREL_BENCH_UNDER_XVFB:-}" ]; then
  export AMBREL_BENCH_UNDER_XVFB=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
# No accessibility bus: nothing here reads it, and it slows start-up.
export GTK_A11Y=none
for bench in build/release/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
