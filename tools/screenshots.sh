#!/usr/bin/env bash
# Makes the README's screenshots (docs/*.png) from the built programs, each run
# under a private Xvfb. Usage: tools/screenshots.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mkdir -p "$root/docs"

cat >"$build/screenshots-inner.sh" <<'INNER'
set -euo pipefail
find_window() {  # waits for a visible window with exactly this title
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
keys() { local id=$1; shift; for k in "$@"; do xdotool mousemove --window "$id" 2 2 key "$k"; sleep 0.3; done; }
shot() { sleep "$2"; xwd -silent -id "$1" | convert xwd:- "$3"; }

# corvane: the lit sphere, drawn by the full software pipeline.
(cd "$BUILD/corvane" && exec ./corvane >/dev/null) & app=$!
id=$(find_window Sorvex); xdotool windowmove "$id" 0 0
keys "$id" F4 l space 1 2 3 4
shot "$id" 2 "$DOCS/corvane.png"; kill $app

# kelvara: three sample images, one of them turned and skewed, beside its panel.
s="$BUILD/kelvara/samples"
"$BUILD/kelvara/kelvara" "$s/sunset.ppm" "$s/checker.ppm" "$s/rings.ppm" >/dev/null & app=$!
viewer=$(find_window Kelvara); xdotool windowmove "$viewer" 0 0
panel=$(find_window "Transform parameters"); xdotool windowmove "$panel" 530 0
sleep 1
xwd -silent -id "$viewer" > "$TMP/viewer.xwd"; xwd -silent -id "$panel" > "$TMP/panel.xwd"
convert "xwd:$TMP/viewer.xwd" "xwd:$TMP/panel.xwd" -background '#202020' -gravity north +append "$DOCS/kelvara.png"
kill $app

# zentrill: the start picture, the Julia set for c = 0.109 + 0.603i.
"$BUILD/zentrill/zentrill" & app=$!
id=$(find_window Quillon); xdotool windowmove "$id" 0 0
shot "$id" 3 "$DOCS/zentrill.png"; kill $app
INNER
tmp=$(mktemp -d)
BUILD="$build" DOCS="$root/docs" TMP="$tmp" "$root/tools/with-xvfb.sh" bash "$build/screenshots-inner.sh"
rm -rf "$tmp" "$build/screenshots-inner.sh"
echo "Screenshots written to $root/docs"
