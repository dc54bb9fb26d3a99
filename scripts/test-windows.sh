#!/usr/bin/env bash
# Tests the Windows build under Wine, after making it (scripts/build-windows.sh), in a fresh Wine
# prefix under a scratch folder (lib.sh's wine_scratch):
#   1. the unit tests, cross-built, on a private virtual display with openbox: the replay with
#      the same tests/replay.golden;
#   2. the tests labelled windows (tests/e2e_windows_test.cpp, each on a display of its own): the
#      real magicbats.exe driven with the real pointer and read back from its window, and the
#      installer, silent, into the prefix.
# The status is 1 when any failed.
#
#   test-windows.sh [CTEST-OPTION...]     (for the second part, such as -R full_screen)
source "$(dirname "$0")/lib.sh"
scripts/build-windows.sh
cmake --build build -j"$(nproc)" --target windows_tests >/dev/null
wine_scratch
begun=$SECONDS
wineboot -i >/dev/null 2>&1
wineserver -w
echo "fresh Wine prefix in $((SECONDS - begun)) s"
failures=0

# 4:3 and large enough for a window at --scale 2 (1600 x 1200), as the other tests' displays.
log=$scratch/unit-tests.log
status=0
# shellcheck disable=SC2016  # expanded by the inner shell, on the display
XVFB_SCREEN=1920x1440x24 scripts/with-xvfb.sh bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  status=0
  (cd build/windows/game && timeout 600 wine ./unit_tests.exe) || status=$?
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
  kill %1
  exit $status' >"$log" 2>&1 || status=$?
grep -E '^\[  (PASSED|FAILED) ' "$log" || true
if [ $status != 0 ]; then
  grep -B5 -E '^\[  FAILED  \]' "$log" | head -40
  echo "FAIL the unit tests under Wine (status $status)"
  failures=$((failures + 1))
fi

ctest --test-dir build --output-on-failure -L windows "$@" || failures=$((failures + 1))
echo "Windows tests in $((SECONDS - begun)) s"
[ $failures = 0 ]
