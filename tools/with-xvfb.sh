#!/usr/bin/env bash
# Runs one command inside a private Xvfb display with Mesa's software GL, so
# that tests never touch a person's desktop or depend on the local GL driver.
# Xvfb picks a free display number itself (-displayfd), which lets several of
# these run side by side.
set -u
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$numfile" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$numfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$numfile" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  rm -f "$numfile"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$numfile")"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -f "$numfile"
exit $rc
