#!/usr/bin/env bash
# One command to play: installs what is missing, builds, paints the pictures and starts the game;
# the arguments go to the game (--fullscreen, --scale N).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scripts/setup.sh game
if [ ! -x build/magicbats ]; then
  echo "building Magic Bats and painting its pictures (under a minute, only this once)..."
fi
mkdir -p build
if ! scripts/build.sh magicbats >build/play-build.log 2>&1; then
  cat build/play-build.log >&2
  exit 1
fi
cd build && exec ./magicbats "$@"
