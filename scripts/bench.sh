#!/usr/bin/env bash
# Times one game frame and one menu frame with the real library under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset dev >/dev/null
scripts/build.sh magicbats_bench >/dev/null
cd build && ../scripts/with-xvfb.sh ./magicbats_bench "$@"
