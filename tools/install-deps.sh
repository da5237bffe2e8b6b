#!/usr/bin/env bash
# Installs the Debian packages the suite needs, and only those still missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgl-dev libglu1-mesa-dev freeglut3-dev libglew-dev libimgui-dev libstb-dev
  libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev libspng-dev libjpeg62-turbo-dev libturbojpeg0-dev
  xvfb xdotool imagemagick x11-apps x11-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
