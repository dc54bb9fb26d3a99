#!/usr/bin/env bash
# One command to test: installs what is missing, builds with warnings as errors, and runs every
# test, those that need no display with none, the others under a private virtual display; then
# the unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer, and built
# with clang (the tests without a display too); and the painter on every architecture (cross-compiled, under qemu-user). The tests under real
# compositors are scripts/test-compositors.sh's. With --quick: only the tests
# without a display, the unit, end-to-end and desktop tests, once. Each step is printed first.
# The Windows tests (label windows) need the Windows build and Wine: scripts/test-windows.sh.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
run() {
  echo "+ $*" >&2
  "$@"
}
# The quick run needs neither the cross compilers nor qemu-user: only the painter's check does.
if [ "${1:-}" = --quick ]; then scripts/setup.sh test; else scripts/setup.sh test painter; fi
run_temp_folder
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)"
run env -u DISPLAY ctest --test-dir build --output-on-failure -L nodisplay
if [ "${1:-}" = --quick ]; then
  run scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -L 'unit|e2e|desktop'
  exit
fi
run scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -LE 'nodisplay|compositor|windows' "$@"
cmake --preset sanitize >/dev/null
cmake --build build-sanitize -j"$(nproc)" --target unit_tests
run scripts/with-xvfb.sh ctest --test-dir build-sanitize --output-on-failure -L unit
# Both compilers must take the code: the game and its unit tests built with clang too.
cmake --preset clang >/dev/null
cmake --build build-clang -j"$(nproc)" --target magicbats unit_tests nodisplay_tests
run env -u DISPLAY ctest --test-dir build-clang --output-on-failure -L nodisplay -LE style
run scripts/with-xvfb.sh ctest --test-dir build-clang --output-on-failure -L unit
run scripts/check-painter-architectures.sh
