#!/usr/bin/env bash
# Times one game frame and one menu frame with the real library under a virtual display.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
dev_build magicbats_bench
cd build && ../scripts/with-xvfb.sh ./magicbats_bench "$@"
