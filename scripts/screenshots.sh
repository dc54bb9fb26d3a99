#!/usr/bin/env bash
# Plays the real game under a virtual display and saves the screenshots and the animated picture
# of play (docs/play.gif) that the README shows. Each shot waits for what it shows.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scripts/setup.sh test
scripts/build.sh magicbats >/dev/null
mkdir -p docs
# shellcheck disable=SC2016  # a script for the shell on the display, expanded there
exec scripts/with-xvfb.sh bash -c '
set -euo pipefail
. tests/window_check.sh
load_layout .
data=build/Data
size=${picture_w}x${picture_h}+0+0
shot() { import -window root -crop "$size" +repage "docs/$1.png"; }
(cd build && exec ./magicbats) & pid=$!
trap "kill $pid 2>/dev/null || true" EXIT
win=$(game_window)
[ -n "$win" ] || { echo "the game never opened its window" >&2; exit 1; }
xdotool mousemove --window "$win" "$off_buttons_x" "$off_buttons_y"
within_seconds 5 window_shows "$win" "$data/start1.bmp" "$button_x" "$start_y"; shot menu
xdotool mousemove --window "$win" "$button_middle_x" "$start_middle_y"
within_seconds 5 window_shows "$win" "$data/start2.bmp" "$button_x" "$start_y"; shot menu-start-lit
xdotool mousemove --window "$win" "$button_middle_x" "$exit_middle_y"
within_seconds 5 window_shows "$win" "$data/exit2.bmp" "$button_x" "$exit_y"; shot menu-exit-lit
xdotool mousemove --window "$win" "$button_middle_x" "$start_middle_y" click 1
xdotool mousedown 1
for y in 300 260 220 180 160 200 240 280 320 360 400 380; do
  xdotool mousemove --window "$win" "$play_x" "$y"; sleep 0.45
done
xdotool mouseup 1; shot game
# A few seconds of play, as fast as the screen can be captured, at half size.
frames=$(mktemp -d)
xdotool mousedown 1
for n in $(seq 100 139); do
  xdotool mousemove --window "$win" "$play_x" $((200 + 25 * (n % 20 < 10 ? n % 10 : 10 - n % 10)))
  import -window root -crop "$size" +repage "$frames/$n.png"
done
xdotool mouseup 1
convert -delay 8 -loop 0 "$frames"/*.png -resize 50% +dither -colors 128 -layers Optimize docs/play.gif
rm -rf "$frames"
echo "docs/play.gif: $(du -h docs/play.gif | cut -f1)"
'
