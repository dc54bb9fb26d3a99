#!/usr/bin/env bash
# Measures what full screen costs: CPU of the game and of the X server together, and their
# wake-ups a second (voluntary and involuntary context switches of every thread), over
# SAMPLE_SECONDS (10) of wall time, in the menu and in a game with fire held, in the 800 x 600
# window and in full screen on a 1920 x 1080 virtual screen with openbox; and the floor
# (bench/cpu_floor.cpp, the library's plain window) in the same run, so that every figure is
# also a ratio to it. RUNS (3) runs, median and range, percent of one core.
#
#   scripts/measure-fullscreen.sh [BUILD_DIR...]   the game of each build folder (default: build),
#                                                  alternating in every run
#   PIN=0,1 scripts/measure-fullscreen.sh          everything pinned to those cores with taskset
#
# A measurement, not a test: compare figures of one run.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
dev_build magicbats cpu_floor
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/magicbats" ] || { echo "no game at $b/magicbats" >&2; exit 2; }
done
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
results=$(mktemp)
trap 'rm -f "$results"' EXIT
export XVFB_SCREEN=1920x1080x24
RESULTS=$results RUNS=${RUNS:-3} SAMPLE_SECONDS=${SAMPLE_SECONDS:-10} FLOOR=$PWD/build/cpu_floor \
  "${pin[@]}" scripts/with-xvfb.sh bash -s "${builds[@]}" <<'SCRIPT'
set -euo pipefail
hz=$(getconf CLK_TCK)
xserver=$(pgrep -P "$PPID" -x Xvfb | head -1)
home=$(mktemp -d)
HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; rm -rf "$home"' EXIT
timeout 10 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.1; done'
# CPU ticks and context switches so far of every thread of a process.
counts() {
  local cpu=0 switches=0 t
  for t in /proc/"$1"/task/*; do
    cpu=$((cpu + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$t/stat")))
    switches=$((switches + $(awk '/_ctxt_switches/ { s += $2 } END { print s }' "$t/status")))
  done
  echo "$cpu $switches"
}
# Game CPU, X CPU (percent of one core) and wake-ups a second of both, over the sample.
sample() {
  local game0 x0 game1 x1
  game0=$(counts "$1"); x0=$(counts "$xserver"); sleep "$SAMPLE_SECONDS"
  game1=$(counts "$1"); x1=$(counts "$xserver")
  echo "$game0 $x0 $game1 $x1" | awk -v hz="$hz" -v s="$SAMPLE_SECONDS" \
    '{ printf "%.2f %.2f %.1f\n", ($5 - $1) * 100 / hz / s, ($7 - $3) * 100 / hz / s, ($6 - $2 + $8 - $4) / s }'
}
name_of() { basename "$(cd "$1/.." && pwd)"; }
measure_game() {
  local folder=$1 mode=$2 run=$3 label args=() w start row pid
  label=$(name_of "$folder")
  [ "$mode" = fullscreen ] && args=(--fullscreen)
  (cd "$folder" && exec ./magicbats "${args[@]}" 2>/dev/null) & pid=$!
  w=$(timeout 10 xdotool search --sync --name "^Magic Bats$" | head -1)
  sleep 2
  # Start's and a game row's places: the window's own, or scaled by 1.8 beside 240-pixel bars.
  if [ "$mode" = fullscreen ]; then start="933 207"; row="780 450"; else start="385 115"; row="300 250"; fi
  xdotool mousemove --window "$w" 5 5; sleep 2
  echo "$label $mode-menu $run $(sample $pid)" >>"$RESULTS"
  xdotool mousemove --window "$w" $start click 1
  xdotool mousemove --window "$w" $row mousedown 1; sleep 2
  echo "$label $mode-fire $run $(sample $pid)" >>"$RESULTS"
  xdotool mouseup 1
  kill $pid; wait $pid 2>/dev/null || true
}
measure_floor() {
  local pid
  "$FLOOR" 2>/dev/null & pid=$!
  timeout 10 xdotool search --sync --name "^CPU floor$" >/dev/null; sleep 2
  echo "floor floor $1 $(sample $pid)" >>"$RESULTS"
  kill $pid; wait $pid 2>/dev/null || true
}
for run in $(seq "$RUNS"); do
  # Alternate the order, so that no build always runs first.
  order=("$@")
  if [ $((run % 2)) -eq 0 ]; then
    order=(); for ((i = $#; i >= 1; --i)); do order+=("${!i}"); done
  fi
  measure_floor "$run"
  for folder in "${order[@]}"; do
    for mode in window fullscreen; do measure_game "$folder" "$mode" "$run"; done
  done
done
SCRIPT
echo "percent of one core and wake-ups a second over ${SAMPLE_SECONDS:-10} s, 1920 x 1080 screen; median (min-max) of ${RUNS:-3} runs${PIN:+, pinned to cores $PIN}"
# A result line: label scenario run, game CPU, X CPU, wake-ups of both.
awk "$summary_functions"'
  { key = $1 " " $2; all = $4 + $5
    game[key] = game[key] " " $4; x[key] = x[key] " " $5; both[key] = both[key] " " all
    wakes[key] = wakes[key] " " $6
    if ($1 == "floor") floor[$3] = all; else ratio[key] = ratio[key] " " $3 ":" all
    if (!(key in seen)) { seen[key] = 1; keys[++nkeys] = key } }
  END {
    printf "%-28s %-17s %-17s %-17s %-19s %-17s\n", "", "game CPU", "X CPU", "game + X CPU", "game + X / floor", "wake-ups, both"
    for (k = 1; k <= nkeys; ++k) { key = keys[k]
      printf "%-28s %-17s %-17s %-17s %-19s %-17s\n", key, med(game[key], "%.2f"), med(x[key], "%.2f"),
        med(both[key], "%.2f"), ratios(key), med(wakes[key], "%.0f") }
  }' "$results"
