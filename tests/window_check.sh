# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by the shell tests (tests/install_test.sh, debian/tests/installed-game,
# scripts/test-architectures.sh, scripts/screenshots.sh): the game's layout numbers and frame
# counts read from the source tree, and the one way they find the game's window and check what
# it shows. Needs xdotool and ImageMagick. Source it, then call load_layout SOURCE_DIR.

# Every number of src/layout.h as a shell variable of the same name (picture_w, button_x, ...).
load_layout() {
  local name value
  while read -r name value; do
    eval "$name=\$(( $value ))"
  done < <(sed -n 's/^constexpr int \([a-z_0-9]*\) = \(.*\);$/\1 \2/p' "$1/src/layout.h")
  if [ -z "${picture_w:-}" ] || [ -z "${exit_y:-}" ]; then
    echo "no layout in $1/src/layout.h" >&2
    return 1
  fi
  # Where a test points: a button's middle, and a spot off both buttons.
  button_middle_x=$((button_x + button_w / 2))
  start_middle_y=$((start_y + button_h / 2))
  exit_middle_y=$((exit_y + button_h / 2))
  off_buttons_x=$((button_x + button_w + (picture_w - button_x - button_w) / 2))
  off_buttons_y=$((exit_y + button_h + (picture_h - exit_y - button_h) / 2))
  # Rows for the wizard, with room for his whole figure below, and a column in the play area.
  high_row=$((picture_h / 3))
  low_row=$((picture_h - wizard_h - launch_drop))
  play_x=$(((launch_x + picture_w) / 2))
  wizard_frames=$(picture_frames "$1" ember)
}

# The frame count of an animation in src/picture_table.h.
picture_frames() {
  sed -n "s/.*{\"$2\", \([0-9]*\)}.*/\1/p" "$1/src/picture_table.h"
}

# The game's window, waited for up to SECONDS (default 10); empty if none.
game_window() {
  timeout "${1:-10}" xdotool search --sync --name '^Magic Bats$' 2>/dev/null | head -1 || true
}

# Whether the image file SHOT shows every opaque pixel of PICTURE (a BMP file of the same size):
# the picture, its mask colour made transparent, laid over the shot changes nothing.
shot_shows() {
  local shot=$1 picture=$2
  [ "$(convert "$shot" \( "$picture" -transparent '#ff00ff' \) -composite png:- |
    compare -metric AE "$shot" - null: 2>&1)" = 0 ]
}

# Whether WINDOW shows every opaque pixel of PICTURE (a BMP file) with its corner at (X, Y).
window_shows() {
  local window=$1 picture=$2 x=$3 y=$4 size scratch status=1
  size=$(identify -format '%wx%h' "$picture") || return 1
  scratch=$(mktemp -d)
  if import -window "$window" -crop "$size+$x+$y" +repage "$scratch/shot.png" 2>/dev/null; then
    shot_shows "$scratch/shot.png" "$picture" && status=0
  fi
  rm -rf "$scratch"
  return $status
}

# Runs a check until it passes, for up to SECONDS; fails if it never does.
within_seconds() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Whether any frame of the wizard (the pictures in DATA) stands whole at his column and ROW in
# one look at WINDOW: he changes frame every game frame, so each frame is compared with the same
# shot (a new shot for each would rarely catch the frame it is compared with on a busy machine).
wizard_at() {
  local window=$1 data=$2 row=$3 frame size scratch status=1
  size=$(identify -format '%wx%h' "$data/ember1.bmp") || return 1
  scratch=$(mktemp -d)
  if import -window "$window" -crop "$size+$wizard_x+$row" +repage "$scratch/shot.png" 2>/dev/null; then
    for frame in $(seq "$wizard_frames"); do
      shot_shows "$scratch/shot.png" "$data/ember$frame.bmp" && status=0 && break
    done
  fi
  rm -rf "$scratch"
  return $status
}

# The check every shell test makes first: with the pointer off the buttons, WINDOW shows the
# menu's Start and Exit from DATA in their places, within SECONDS (default 5).
menu_shown() {
  local window=$1 data=$2 seconds=${3:-5}
  xdotool mousemove --window "$window" "$off_buttons_x" "$off_buttons_y"
  within_seconds "$seconds" window_shows "$window" "$data/start1.bmp" "$button_x" "$start_y" &&
    within_seconds "$seconds" window_shows "$window" "$data/exit1.bmp" "$button_x" "$exit_y"
}
