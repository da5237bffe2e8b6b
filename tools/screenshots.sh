#!/usr/bin/env bash
# Makes the README's pictures from the programs, all under one private Xvfb:
# the screenshots docs/*.png, and the gallery figures docs/gallery/*.png, each
# three of corvane's gallery pictures side by side. Builds what it needs first.
# The PNGs carry no time stamps, so an unchanged picture gives the same file.
# Usage: tools/screenshots.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target corvane kelvara zentrill corvane_gallery
mkdir -p "$root/docs/gallery"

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
png() {  # convert without time stamps: png <inputs and options> <output>
  convert "${@:1:$#-1}" -define png:exclude-chunks=date,time "${@: -1}"
}
shot() { sleep "$2"; xwd -silent -id "$1" | png xwd:- "$3"; }

# corvane: the lit sphere, drawn by the full software pipeline.
(cd "$BUILD/corvane" && exec ./corvane >/dev/null) & app=$!
id=$(find_window Sorvex); xdotool windowmove "$id" 0 0
keys "$id" F4 l space 1 2 3 4
shot "$id" 2 "$DOCS/corvane.png"
# The same frame in the comparison view (key c).
keys "$id" c
shot "$id" 2 "$DOCS/corvane-compare.png"; kill $app

# corvane studying a model of our own generator's (a torus away from the
# origin): named on the command line, lit, turned with a left drag, drawn by
# every software stage; a right click asks a pixel, and key s saves the
# hardware, software and difference pictures, which stand side by side.
"$BUILD/corvane/gen_corvane_data" --torus 48 24 "$TMP/torus.obj"
(cd "$TMP" && exec "$BUILD/corvane/corvane" torus.obj "$BUILD/corvane/bricks.ppm" >"$TMP/study.txt") & app=$!
id=$(find_window Sorvex); xdotool windowmove "$id" 0 0
keys "$id" l
xdotool mousemove --window "$id" 200 330 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --window "$id" $((200 + 6 * step)) $((330 - 9 * step)); sleep 0.05
done
xdotool mouseup 1
keys "$id" space 1 2 3 4
keys "$id" c
xdotool mousemove --window "$id" 306 202 click 3; sleep 1
keys "$id" c s; sleep 1; kill $app
png "$TMP"/corvane-001-{hardware,software,difference}.png +append "$DOCS/corvane-study.png"
grep -E '^(Pixel|Saved)' "$TMP/study.txt"

# kelvara: the samples as pictures 1, 2 and 3 (the order of the arguments);
# picture 2, the checker, selected, moved, turned by 30 degrees and skewed by
# 0.5 through the panel.
s="$BUILD/kelvara/samples"
"$BUILD/kelvara/kelvara" "$s/sunset.ppm" "$s/checker.ppm" "$s/rings.ppm" >/dev/null & app=$!
viewer=$(find_window Kelvara); xdotool windowmove "$viewer" 0 0
panel=$(find_window "Transform parameters"); xdotool windowmove "$panel" 530 0
keys "$viewer" 2
field() {  # row of the panel (0 Translate X ... 5 Skew), value typed into it
  xdotool mousemove --window "$panel" 150 $((17 + 23 * $1)) click 1 sleep 0.1 key ctrl+a type -- "$2"
  xdotool key Return; sleep 0.2
}
field 0 230; field 1 130; field 2 30; field 5 0.5
xdotool mousemove --window "$viewer" 500 10  # no panel control left lit
sleep 1
xwd -silent -id "$viewer" > "$TMP/viewer.xwd"; xwd -silent -id "$panel" > "$TMP/panel.xwd"
png "xwd:$TMP/viewer.xwd" "xwd:$TMP/panel.xwd" -background '#202020' -gravity north +append "$DOCS/kelvara.png"
kill $app

# kelvara with a camera's turned photo: the sunset sample as a camera held
# upright stores it (turned a quarter anticlockwise) in a JPEG without EXIF,
# and the same JPEG with an EXIF block saying "turn a quarter clockwise to
# view" (orientation 6), shown upright.
convert "$s/sunset.ppm" -rotate -90 -quality 92 "$TMP/stored.jpg"
{
  head -c 2 "$TMP/stored.jpg"
  # APP1: "Exif", then a little-endian TIFF block whose one entry is the orientation.
  printf '\xff\xe1\x00\x22Exif\x00\x00II\x2a\x00\x08\x00\x00\x00\x01\x00'
  printf '\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$TMP/stored.jpg"
} >"$TMP/camera.jpg"
for photo in stored camera; do
  "$BUILD/kelvara/kelvara" "$TMP/$photo.jpg" >/dev/null & app=$!
  viewer=$(find_window Kelvara); xdotool windowmove "$viewer" 0 0
  panel=$(find_window "Transform parameters"); xdotool windowmove "$panel" 600 0
  sleep 1
  xwd -silent -id "$viewer" > "$TMP/$photo.xwd"
  kill $app; wait $app 2>/dev/null || true
done
png "xwd:$TMP/stored.xwd" "xwd:$TMP/camera.xwd" -background '#202020' -splice 8x0 +append -chop 8x0 \
  "$DOCS/kelvara-orientation.png"

# zentrill: the start picture, the Julia set for c = 0.109 + 0.603i.
"$BUILD/zentrill/zentrill" & app=$!
id=$(find_window Quillon); xdotool windowmove "$id" 0 0
shot "$id" 3 "$DOCS/zentrill.png"; kill $app

# The gallery figures: hardware, software and difference of the lit sphere
# and of scene 2 lit, turned and depth-tested (a frame that mixes the paths);
# the textured quad by the hardware, then in software with affine and with
# perspective-correct texture coordinates. The gallery makes its table under
# OpenGL's rules as well, for the last figure.
g="$TMP/gallery"
"$BUILD/corvane/corvane_gallery" "$g" >/dev/null
three() { png "$g/$1_hw.png" "$g/$1_sw.png" "$g/$1_diff.png" +append "$DOCS/gallery/$2"; }
three corvane_scene4_lctr_lit sphere-lit-hw-sw-diff.png
three corvane_scene2_ctr_lit_depth_turned mixed-lit-quad-polygon-depth-hw-sw-diff.png
png "$g/corvane_scene1_ctr_textured_affine_hw.png" "$g/corvane_scene1_ctr_textured_affine_sw.png" \
  "$g/corvane_scene1_ctr_textured_perspective_sw.png" +append "$DOCS/gallery/quad-textured-hw-affine-correct.png"
# The lit sphere's difference picture under the designed rules beside the
# one under OpenGL's rules (key g).
png "$g/corvane_scene4_lctr_lit_diff.png" "$g/corvane_scene4_lctr_lit_gl_diff.png" +append \
  "$DOCS/gallery/sphere-lit-diff-designed-opengl.png"
INNER
tmp=$(mktemp -d)
BUILD="$build" DOCS="$root/docs" TMP="$tmp" "$root/tools/with-xvfb.sh" bash "$build/screenshots-inner.sh"
rm -rf "$tmp" "$build/screenshots-inner.sh"
echo "Screenshots written to $root/docs"
