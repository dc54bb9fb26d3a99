#!/usr/bin/env bash
# Installs the Debian packages the game, its painter and its tests need; quiet and quick when all are there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  liballegro4-dev libjpgalleg4-dev
  libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
