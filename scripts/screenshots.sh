#!/usr/bin/env bash
# Plays the real game under a virtual display and saves screenshots into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh magicbats >/dev/null
mkdir -p docs
exec scripts/with-xvfb.sh bash -c '
shot() { sleep 0.3; import -window root -crop 800x600+0+0 +repage "docs/$1.png"; }
(cd build && exec ./magicbats) & pid=$!
for _ in $(seq 100); do
  win=$(xdotool search --name "Magic Bats" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.05
done
xdotool mousemove --window "$win" 700 560; shot menu
xdotool mousemove --window "$win" 385 115; shot menu-start-lit
xdotool mousemove --window "$win" 385 165; shot menu-exit-lit
xdotool mousemove --window "$win" 385 115 mousedown 1; sleep 0.15; xdotool mouseup 1
xdotool mousedown 1
for y in 300 260 220 180 160 200 240 280 320 360 400 380; do
  xdotool mousemove --window "$win" 300 "$y"; sleep 0.45
done
xdotool mouseup 1; import -window root -crop 800x600+0+0 +repage docs/game.png
kill $pid; wait $pid 2>/dev/null || true
'
