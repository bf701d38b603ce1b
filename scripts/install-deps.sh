#!/usr/bin/env bash
# Installs every Debian 12 package the game, its tests and its tools need.
# Runs as root, or through sudo when not root. Safe to run again.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config git dpkg-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libepoxy-dev
  libbullet-dev libopenal-dev nlohmann-json3-dev
  libgtest-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0 xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev clang-format-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
