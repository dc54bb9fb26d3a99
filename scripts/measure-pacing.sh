#!/usr/bin/env bash
# Measures frame pacing of a real game loop for 30 s under a virtual display, idle and then with
# every core kept busy by a bounded load that this script starts and stops, and in full screen on
# a 1920 x 1080 screen. PIN=0,1 pins the game and its server to those cores (taskset), the load
# included.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
dev_build frame_pacing
seconds=${SECONDS_PER_RUN:-30}
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
cd build
echo "idle:      $("${pin[@]}" ../scripts/with-xvfb.sh ./frame_pacing "$seconds")"
echo "full screen 1920 x 1080, idle: $(XVFB_SCREEN=1920x1080x24 "${pin[@]}" ../scripts/with-xvfb.sh ./frame_pacing "$seconds" --fullscreen)"
load=()
for _ in $(seq "$("${pin[@]}" nproc)"); do
  "${pin[@]}" timeout $((seconds + 10)) sh -c 'while :; do :; done' & load+=($!)
done
trap 'kill "${load[@]}" 2>/dev/null || true' EXIT
echo "all busy:  $("${pin[@]}" ../scripts/with-xvfb.sh ./frame_pacing "$seconds")"
