#!/usr/bin/env bash
# The game under the desktops players use, through Xwayland: installs the compositors (mutter,
# sway, weston, kwin) and XTest, builds, and runs the tests labelled compositor. Each test starts
# its own compositor headless in namespaces of its own (its own /tmp, network and processes), which
# needs root; arguments go to ctest (-R mutter, --repeat until-fail:3, ...).
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: the compositor tests make namespaces: run as root" >&2
  exit 1
fi
scripts/setup.sh compositors
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)"
echo "+ ctest --test-dir build -L compositor $*" >&2
run_temp_folder
# Nothing of the runner's desktop: each test names its own display.
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY \
  ctest --test-dir build --output-on-failure --no-tests=error -L compositor "$@"
