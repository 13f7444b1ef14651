#!/usr/bin/env bash
# The main job: runs the sample app (examples/hello) in the release build.
# With a display it opens a real window until it is closed; without one it
# runs under a private session bus and X server, saves a screenshot of the
# page and quits.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${AMBREL_BUILD_DIR:-build/release}
program=$build/app/ambrel
bundle=$build/examples/hello
if [[ ! -x $program || ! -d $bundle ]]; then
    echo "run-main: $program or $bundle is missing; run 'make run' (it builds the release first)" >&2
    exit 1
fi

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo "run-main: starting the hello app; close its window to end"
    exec "$program" run "$bundle"
fi

screenshot=build/hello.png
rm -f "$screenshot"
echo "run-main: no display; running the hello app under xvfb-run for 3 seconds"
GTK_A11Y=none dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$program" run "$bundle" --screenshot "$screenshot" --quit-after 3
if [[ ! -s $screenshot ]]; then
    echo "run-main: no screenshot was saved" >&2
    exit 1
fi
echo "run-main: screenshot of the page: $(realpath "$screenshot")"
