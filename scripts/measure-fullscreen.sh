#!/usr/bin/env bash
# Measures what full screen costs: CPU time of the game and of the X server together over 10 s of
# wall time, in the menu and in a game with fire held, in the 800 x 600 window and in full screen
# on a 1920 x 1080 virtual screen with openbox; three runs each, median and range, percent of one
# core. A measurement, not a test: run it on a quiet machine.
source "$(dirname "$0")/lib.sh"
dev_build magicbats
runs=${RUNS:-3}
export XVFB_SCREEN=1920x1080x24
exec scripts/with-xvfb.sh bash -s "$runs" <<'SCRIPT'
set -euo pipefail
runs=$1
hz=$(getconf CLK_TCK)
xserver=$(pgrep -P "$PPID" Xvfb)
home=$(mktemp -d)
results=$(mktemp)
HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; rm -rf "$home" "$results"' EXIT
timeout 10 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.1; done'
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Percent of one core that the game and the X server used together over 10 s.
sample() {
  local game0 x0
  game0=$(ticks "$1"); x0=$(ticks "$xserver"); sleep 10
  echo "$(( $(ticks "$1") - game0 )) $(( $(ticks "$xserver") - x0 ))" |
    awk -v hz="$hz" '{ printf "%.2f %.2f %.2f\n", ($1 + $2) * 10 / hz, $1 * 10 / hz, $2 * 10 / hz }'
}
for run in $(seq "$runs"); do
  for mode in window fullscreen; do
    args=(); [ $mode = fullscreen ] && args=(--fullscreen)
    (cd build && exec ./magicbats "${args[@]}") & pid=$!
    w=$(timeout 10 xdotool search --sync --name "^Magic Bats$" | head -1)
    sleep 2
    # Start's and a game row's places: the window's own, or scaled by 1.8 beside 240-pixel bars.
    if [ $mode = fullscreen ]; then start="933 207"; row="780 450"; else start="385 115"; row="300 250"; fi
    xdotool mousemove --window "$w" 5 5; sleep 2
    echo "$mode menu $(sample $pid)" >>"$results"
    xdotool mousemove --window "$w" $start click 1
    xdotool mousemove --window "$w" $row mousedown 1; sleep 2
    echo "$mode game $(sample $pid)" >>"$results"
    xdotool mouseup 1
    kill $pid; wait $pid 2>/dev/null || true
  done
done
echo "percent of one core over 10 s, game + X server (game / X server); median (min-max) of $runs runs"
for mode in window fullscreen; do
  for what in menu game; do
    awk -v m=$mode -v w=$what '$1 == m && $2 == w { print $3, $4, $5 }' "$results" | sort -g |
      awk -v label="$mode $what" '{ t[NR] = $1; g[NR] = $2; x[NR] = $3 }
        END { m = int((NR + 1) / 2); printf "%-18s %6.2f (%.2f-%.2f)   game %.2f  X %.2f\n", label, t[m], t[1], t[NR], g[m], x[m] }'
  done
done
SCRIPT
