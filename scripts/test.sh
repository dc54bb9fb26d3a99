#!/usr/bin/env bash
# One command to test: installs what is missing, builds with warnings as errors, and runs every
# test under a private virtual display; then the unit tests again, built with AddressSanitizer
# and UndefinedBehaviorSanitizer; and the painter on every architecture (cross-compiled, under
# qemu-user). With --quick: only the unit and end-to-end tests, once.
source "$(dirname "$0")/lib.sh"
scripts/setup.sh test
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)"
if [ "${1:-}" = --quick ]; then
  exec scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -L 'unit|e2e'
fi
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure "$@"
cmake --preset sanitize >/dev/null
cmake --build build-sanitize -j"$(nproc)" --target unit_tests
scripts/with-xvfb.sh ctest --test-dir build-sanitize --output-on-failure -L unit
scripts/check-painter-architectures.sh
