#!/usr/bin/env bash
# Re-records tests/replay.golden from tests/replay.script and tests/painted_pictures.fnv from the
# painted pictures, for a change of pictures or behaviour that is meant; review the diff like code.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
dev_build unit_tests
cd build && MAGICBATS_RECORD_REPLAY=1 ../scripts/with-xvfb.sh ./unit_tests --gtest_filter=replay.*:painted_pictures.are_byte_identical*
