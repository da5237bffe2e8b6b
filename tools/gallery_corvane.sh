#!/usr/bin/env bash
# Builds corvane and writes its comparison gallery: for every scene and stage
# setting the hardware, software and difference pictures as PNG, and a table
# (gallery.md) of the share of drawn pixels that agree; then the same under
# OpenGL's rules (gallery_gl.md), within 4/255 and within 1/255. Runs inside
# a private Xvfb, so it works without a display.
#
# usage: tools/gallery_corvane.sh [output folder [designed|opengl]]   (default: ./corvane-gallery, both)
#        BUILD_DIR=build-asan tools/gallery_corvane.sh ...   to use another build
set -euo pipefail
out=$(realpath -m "${1:-corvane-gallery}")
only=${2:-}
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake --preset default >/dev/null
cmake --build "$build" --target corvane corvane_gallery
exec tools/with-xvfb.sh "$build/corvane/corvane_gallery" "$out" $only
