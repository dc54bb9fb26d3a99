#!/usr/bin/env bash
# One command to test: installs what is missing, builds with warnings as errors, and runs every
# test under a private virtual display; then the unit tests again, built with AddressSanitizer
# and UndefinedBehaviorSanitizer. Arguments go to the first ctest (for example -L quick).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)"
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure "$@"
cmake --preset sanitize >/dev/null
cmake --build build-sanitize -j"$(nproc)" --target unit_tests
scripts/with-xvfb.sh ctest --test-dir build-sanitize --output-on-failure -L unit
