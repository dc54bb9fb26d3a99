#!/usr/bin/env bash
# One command to play: installs what is missing, builds, paints the pictures and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh magicbats >/dev/null
cd build && exec ./magicbats
