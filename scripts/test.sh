#!/usr/bin/env bash
# One command to test: installs what is missing, builds, and runs every test under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure "$@"
