#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds corvane and its data only (the tests,
# the other programs and the benchmarks are tools/check.sh's) and starts the
# corvane demo in the folder that holds its data. Without a display it runs
# the demo under Xvfb for a few seconds and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target corvane
cd build/corvane
if [ -n "${DISPLAY:-}" ]; then
  exec ./corvane
fi
shot="$PWD/corvane-screenshot.png"
../../tools/with-xvfb.sh bash -c '
  ./corvane & app=$!
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^Sorvex$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  xdotool windowmove "$id" 0 0; sleep 1
  # Show the software pipeline at work: software rendering and every stage on.
  for k in space 1 2 3 4; do xdotool mousemove --window "$id" 2 2 key "$k"; done
  sleep 2
  xwd -silent -id "$id" | convert xwd:- "$1"
  kill $app' _ "$shot"
echo "No display here: corvane ran under Xvfb; its window is saved as $shot"
