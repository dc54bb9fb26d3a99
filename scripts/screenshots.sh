#!/usr/bin/env bash
# Plays the real game under a virtual display and saves the screenshots and the animated picture
# of play (docs/play.gif) that the README shows.
source "$(dirname "$0")/lib.sh"
scripts/setup.sh test
scripts/build.sh magicbats >/dev/null
mkdir -p docs
exec scripts/with-xvfb.sh bash -c '
set -euo pipefail
shot() { sleep 0.3; import -window root -crop 800x600+0+0 +repage "docs/$1.png"; }
(cd build && exec ./magicbats) & pid=$!
trap "kill $pid 2>/dev/null || true" EXIT
win=$(timeout 5 xdotool search --sync --name "^Magic Bats$" | head -1)
xdotool mousemove --window "$win" 700 560; shot menu
xdotool mousemove --window "$win" 385 115; shot menu-start-lit
xdotool mousemove --window "$win" 385 165; shot menu-exit-lit
xdotool mousemove --window "$win" 385 115 click 1
xdotool mousedown 1
for y in 300 260 220 180 160 200 240 280 320 360 400 380; do
  xdotool mousemove --window "$win" 300 "$y"; sleep 0.45
done
xdotool mouseup 1; import -window root -crop 800x600+0+0 +repage docs/game.png
# A few seconds of play, as fast as the screen can be captured, at half size.
frames=$(mktemp -d)
xdotool mousedown 1
for n in $(seq 100 139); do
  xdotool mousemove --window "$win" 300 $((200 + 25 * (n % 20 < 10 ? n % 10 : 10 - n % 10)))
  import -window root -crop 800x600+0+0 +repage "$frames/$n.png"
done
xdotool mouseup 1
convert -delay 8 -loop 0 "$frames"/*.png -resize 50% +dither -colors 128 -layers Optimize docs/play.gif
rm -rf "$frames"
echo "docs/play.gif: $(du -h docs/play.gif | cut -f1)"
'
