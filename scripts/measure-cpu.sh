#!/usr/bin/env bash
# Prints the game's CPU use, as process CPU time over 10 s of wall time, in the menu and in a
# game with fire held, under a virtual display. A measurement, not a test: run it on a quiet
# machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh magicbats >/dev/null
exec scripts/with-xvfb.sh bash -c '
cpu_ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
percent_over_10s() {
  local before after
  before=$(cpu_ticks "$1"); sleep 10; after=$(cpu_ticks "$1")
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" "BEGIN { printf \"%.1f\", t * 100 / hz / 10 }"
}
cd build
./magicbats & pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name "Magic Bats" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.05
done
xdotool mousemove --window "$win" 600 400; sleep 2
echo "menu: $(percent_over_10s $pid)% of one core"
xdotool mousemove --window "$win" 385 115 mousedown 1; sleep 0.15; xdotool mouseup 1
xdotool mousemove --window "$win" 300 300 mousedown 1; sleep 2
echo "game, fire held: $(percent_over_10s $pid)% of one core"
xdotool mouseup 1
kill $pid; wait $pid 2>/dev/null || true
'
