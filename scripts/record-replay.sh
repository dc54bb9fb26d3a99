#!/usr/bin/env bash
# Re-records tests/replay.golden from tests/replay.script, for a change of pictures or behaviour
# that is meant; review its diff like code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh unit_tests >/dev/null
cd build && MAGICBATS_RECORD_REPLAY=1 ../scripts/with-xvfb.sh ./unit_tests --gtest_filter=replay.*
