#!/usr/bin/env bash
# Measures the game's CPU use under a virtual display: process CPU time over 10 s of wall time,
# in the menu and in a game with fire held, per thread (main, the library's input and timer
# threads), five runs each, as the median with the range; and the same for the floor program
# (the library, the window, a 50 ms timer and one full-window copy a frame), so that every
# figure is also a ratio to it. A measurement, not a test: run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset dev >/dev/null
scripts/build.sh magicbats cpu_floor >/dev/null
runs=${RUNS:-5}
exec scripts/with-xvfb.sh bash -s "$runs" <<'SCRIPT'
set -euo pipefail
runs=$1
hz=$(getconf CLK_TCK)
# CPU ticks of each thread in creation order: main, then the library's input and timer threads.
thread_ticks() {
  for t in $(ls "/proc/$1/task" | sort -n); do
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/task/$t/stat"
  done | head -3 | paste -sd' '
}
# Percent of one core, total and per thread, over 10 s.
sample() {
  local before after
  before=$(thread_ticks "$1"); sleep 10; after=$(thread_ticks "$1")
  paste <(tr ' ' '\n' <<<"$before") <(tr ' ' '\n' <<<"$after") |
    awk -v hz="$hz" '{ p[NR] = ($2 - $1) * 100 / hz / 10; t += p[NR] }
      END { printf "%.2f %.2f %.2f %.2f\n", t, p[1], p[2], p[3] }'
}
window_of() { timeout 10 xdotool search --sync --name "^$1\$" | head -1; }
results=$(mktemp)
for run in $(seq "$runs"); do
  (cd build && exec ./magicbats) & pid=$!
  w=$(window_of "Magic Bats")
  xdotool mousemove --window "$w" 600 400; sleep 2
  echo "menu $(sample $pid)" >>"$results"
  xdotool mousemove --window "$w" 385 115 click 1
  xdotool mousemove --window "$w" 300 300 mousedown 1; sleep 2
  echo "game $(sample $pid)" >>"$results"
  xdotool mouseup 1
  kill $pid; wait $pid 2>/dev/null || true
  build/cpu_floor & pid=$!
  window_of "CPU floor" >/dev/null; sleep 2
  echo "floor $(sample $pid)" >>"$results"
  kill $pid; wait $pid 2>/dev/null || true
done
echo "percent of one core over 10 s; median (min-max) of $runs runs"
printf '%-6s %-18s %-18s %-18s %-18s %s\n' "" total main input timer "total / floor"
floor_total=$(awk '$1 == "floor" { print $2 }' "$results" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
for what in menu game floor; do
  line=$(printf '%-6s' "$what")
  for column in 2 3 4 5; do
    line+=$(awk -v w="$what" -v c="$column" '$1 == w { print $c }' "$results" | sort -g |
      awk '{ v[NR] = $1 } END { printf " %-18s", sprintf("%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR]) }')
  done
  total=$(awk -v w="$what" '$1 == w { print $2 }' "$results" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  line+=$(awk -v t="$total" -v f="$floor_total" 'BEGIN { printf " %.2f", t / f }')
  echo "$line"
done
rm -f "$results"
SCRIPT
