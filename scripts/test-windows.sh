#!/usr/bin/env bash
# Tests the Windows build (scripts/build-windows.sh, run first) under Wine, on a private virtual
# display with openbox, in a fresh Wine prefix under a scratch folder; the prefix's wineserver is
# ended and the folder removed however the tests end.
#   1. the unit tests, cross-built, the replay with the same tests/replay.golden;
#   2. the real magicbats.exe driven with xdotool and read back with ImageMagick: the menu and its
#      lit buttons, Exit letting go of the keyboard and mouse for good (Wine's trace tells), a
#      game with fire held, ESC, Exit and the close button, a quick click and a quick ESC, a
#      missing and a damaged picture, full screen and F11, --scale 2, a minimised window;
#   3. the installer, silent, into the prefix: the installed game starts and Exit ends it, and
#      the silent uninstaller leaves no file and no registry key behind.
# A test prints "ok" or "FAIL" and what it saw; the script's status is 1 when any failed.
#
#   test-windows.sh [TEST...]     (the names of the functions below; all when none)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

# --- Outside: build, make the scratch folder, start the display --------------------------------
if [ "${1:-}" != --on-display ]; then
  scripts/build-windows.sh
  scratch=$(mktemp -d)
  export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # shellcheck disable=SC2317  # run by the EXIT trap
  cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  # 4:3 and large enough for a window at --scale 2 (1600 x 1200).
  XVFB_SCREEN=1920x1440x24 scripts/with-xvfb.sh "$0" --on-display "$scratch" "$@"
  exit
fi

# --- Inside, on the display ---------------------------------------------------------------------
scratch=$2
shift 2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/game/CMakeCache.txt)
name=magicbats-$version-windows-x64
release=$top/build/windows/stage/$name
pictures=$release/Data
screen_w=1920 screen_h=1440
failures=0

# Each test runs in a subshell of its own: a failure ends it.
fail() {
  echo "  $*"
  # A window that vanished, or a check that saw nothing: say whether the game had ended.
  if [ -n "${game_pid:-}" ] && ! kill -0 "$game_pid" 2>/dev/null; then
    local status=0
    wait "$game_pid" 2>/dev/null || status=$?
    echo "  the game had ended with status $status: $(head -c 300 "$game_dir/stderr" 2>/dev/null)"
  fi
  exit 1
}

# Runs the command until it succeeds or the seconds (default 10) have passed.
eventually() {
  local seconds=10
  if [ "$1" = --within ]; then seconds=$2; shift 2; fi
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# The game in a folder of its own: a copy of the release. Sets game_dir, game_pid.
start_game() {
  game_dir=$(mktemp -d "$scratch/game-XXXXXX")
  cp -r "$release/." "$game_dir/"
  start_game_in "$game_dir" "$@"
}
start_game_in() {
  local dir=$1
  shift
  (cd "$dir" && exec wine ./magicbats.exe "$@" >"$dir/stdout" 2>"$dir/stderr" </dev/null) &
  game_pid=$!
}
# The window with this title once it is there; empty after 30 s without it. (A search also fails
# when a window vanishes while it walks the tree: then it looks again.)
window_named() {
  local end=$((SECONDS + 30)) found
  while [ $SECONDS -lt $end ]; do
    found=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.05
  done
}
game_window() { window_named "Magic Bats"; }
# Sets status to the game's once it has ended, waiting up to 30 s (Wine takes about 2 s to end
# it); "hung" when it did not.
wait_for_end() {
  local end=$((SECONDS + 30))
  while kill -0 "$game_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.05; done
  if kill -0 "$game_pid" 2>/dev/null; then
    show_threads
    kill -KILL "$game_pid" 2>/dev/null || true
    status=hung
  else
    status=0
    wait "$game_pid" || status=$?
  fi
  game_pid=  # reported here: fail need not
}
# Every thread's stack of the hung game, for the log: where a hang waits is its cause.
show_threads() {
  local wpid
  wpid=$(winedbg --command "info process" 2>/dev/null | awk '/magicbats.exe/ {print $1; exit}')
  [ -n "$wpid" ] || return 0
  printf 'attach 0x%s\nbt all\ndetach\nquit\n' "$wpid" | timeout 60 winedbg 2>&1 |
    awk '/^Backtracing/ {mine = /magicbats\.exe/} mine && /^(Backtracing|=>| +[0-9]+ 0x)/' |
    name_frames | sed 's/^/    /' || true
}
# Names the game's own frames from the unstripped build's symbols (nm's addresses all have 16
# digits, so they compare as strings). The image is loaded at its preferred base.
name_frames() {
  local symbols=$scratch/symbols line address
  [ -s "$symbols" ] || x86_64-w64-mingw32-nm -C build/windows/game/magicbats.exe |
    grep -E '^[0-9a-f]{16} [tT] [^.]' | sort >"$symbols"
  while IFS= read -r line; do
    if [[ $line =~ in\ magicbats\ \(\+0x([0-9a-f]+)\) ]]; then
      address=$(printf '%016x' $((0x140000000 + 0x${BASH_REMATCH[1]})))
      line="$line $(awk -v a="$address" '$1 > a {exit} {name = substr($0, 20)} END {print name}' "$symbols")"
    fi
    echo "$line"
  done
}
end_game() {
  kill -KILL "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
}

# The window's picture. When the window has gone, import falls back to asking for a click with
# the display grabbed, which nothing here ever gives: the time limit ends that.
window_image() { timeout 10 import -window "$@"; }
# Whether the window shows the picture file at (x, y) of the 800 x 600 picture, pixel for pixel.
shows() {
  local window=$1 picture=$2 x=$3 y=$4 size
  size=$(identify -format '%wx%h' "$pictures/$picture")
  [ "$(window_image "$window" -crop "$size+$x+$y" +repage bmp:- 2>/dev/null |
    compare -metric AE - "$pictures/$picture" null: 2>&1)" = 0 ]
}
# Whether a frame of the wizard stands whole at his column with its top on the row: the frame
# laid over the shot (its mask colour transparent) changes no pixel of it.
wizard_at() {
  local window=$1 row=$2 shot=$scratch/wizard.png frame
  window_image "$window" -crop "92x120+50+$row" +repage "$shot" 2>/dev/null || return 1
  for frame in "$pictures"/ember?.bmp; do
    [ "$(convert "$shot" \( "$frame" -transparent '#ff00ff' \) -composite png:- |
      compare -metric AE - "$shot" null: 2>&1)" = 0 ] && return 0
  done
  return 1
}
# Whether a magic ball flies on the launch row, right of the wizard: the opaque middle of one of
# its frames somewhere in that band.
ball_in_flight() {
  local window=$1 row=$2 band=$scratch/band.png frame
  window_image "$window" -crop "655x24+145+$((row + 25))" +repage "$band" 2>/dev/null || return 1
  for frame in "$pictures"/magicball?.bmp; do
    [ "$(convert "$frame" -crop 8x8+8+8 +repage png:- |
      compare -metric AE -subimage-search "$band" - null: 2>&1 | cut -d' ' -f1)" = 0 ] && return 0
  done
  return 1
}
menu_shown() { shows "$1" start1.bmp 300 100 && shows "$1" exit1.bmp 300 150; }
point() { xdotool mousemove --window "$1" "$2" "$3"; }
# The window's place and size on the screen: "X Y W H".
placement() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  echo "$x $y $w $h"
}
placed() { [ "$(placement "$1")" = "$2" ]; }
# A move the library sees even when it missed the one before, until the menu lights the button.
lit_under_pointer() {
  local window=$1 x=$2 y=$3 picture=$4 bx=$5 by=$6
  point "$window" "$x" "$y" && shows "$window" "$picture" "$bx" "$by"
}

# --- The tests ------------------------------------------------------------------------------------

unit_tests() {
  local log=$scratch/unit-tests.log status=0
  (cd build/windows/game && timeout 600 wine ./unit_tests.exe >"$log" 2>&1) || status=$?
  grep -E '^\[  (PASSED|FAILED) ' "$log" || true
  [ $status = 0 ] || { grep -B5 -E '^\[  FAILED  \]' "$log" | head -40; fail "the unit tests (status $status)"; }
}

menu_lights_its_buttons_and_exit_ends_it() {
  start_game
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  point "$w" 700 500
  eventually menu_shown "$w" || fail "the menu never showed both buttons plain"
  eventually lit_under_pointer "$w" 385 115 start2.bmp 300 100 || fail "Start never lit"
  shows "$w" exit1.bmp 300 150 || fail "Exit lit with the pointer on Start"
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "Exit never lit"
  shows "$w" start1.bmp 300 100 || fail "Start lit with the pointer on Exit"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "Exit ended it with status $status"
  [ ! -s "$game_dir/stderr" ] || fail "it wrote to stderr: $(cat "$game_dir/stderr")"
}

# The keyboard and mouse go before the screen, and nothing takes them back on the way out. Ended
# the other way round, the screen let go of them, the library's handlers took them back as they
# were being removed, on every exit, and under Wine that could wait for ever (once in some 400
# exits after a game). Wine's trace of DirectInput tells each acquire.
exit_never_takes_the_keyboard_and_mouse_back() {
  WINEDEBUG=+dinput start_game
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "Exit never lit"
  local before status taken
  before=$(wc -l <"$game_dir/stderr")
  xdotool click 1
  wait_for_end
  [ "$status" = 0 ] || fail "Exit ended it with status $status"
  taken=$(tail -n +"$((before + 1))" "$game_dir/stderr" | grep -c ':dinput_device_Acquire ') || true
  [ "$taken" = 0 ] || fail "on its way out it took the keyboard or mouse back $taken times"
}

a_game_follows_the_pointer_fires_and_escape_returns_to_the_menu() {
  start_game
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  eventually lit_under_pointer "$w" 385 115 start2.bmp 300 100 || fail "Start never lit"
  xdotool click 1
  eventually point_and_see_wizard "$w" 300 || fail "no wizard at the pointer's row after Start"
  xdotool mousedown 1
  eventually ball_in_flight "$w" 300 || { xdotool mouseup 1; fail "no ball flew with fire held"; }
  xdotool mouseup 1
  eventually point_and_see_wizard "$w" 200 || fail "the wizard did not follow the pointer"
  xdotool keydown Escape
  eventually menu_shown "$w" || { xdotool keyup Escape; fail "ESC did not bring the menu back"; }
  xdotool keyup Escape
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "Exit never lit"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "Exit ended it with status $status"
}
point_and_see_wizard() { point "$1" 300 "$2" && wizard_at "$1" "$2"; }

a_quick_click_starts_and_a_quick_escape_returns() {
  start_game
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  eventually lit_under_pointer "$w" 385 115 start2.bmp 300 100 || fail "Start never lit"
  # Press and release in one go, shorter than a frame.
  xdotool click 1
  eventually point_and_see_wizard "$w" 300 || fail "a quick click on Start started no game"
  xdotool key Escape
  eventually menu_shown "$w" || fail "a quick ESC did not bring the menu back"
  xdotool key Escape
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "Exit never lit"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "Exit ended it with status $status"
}

# The close button's request goes through the window manager (openbox's Close, Alt+F4 here).
the_close_button_ends_it_from_the_menu_and_from_a_game() {
  local where
  for where in menu game; do
    start_game
    local w
    w=$(game_window)
    [ -n "$w" ] || fail "no window"
    eventually lit_under_pointer "$w" 385 115 start2.bmp 300 100 || fail "Start never lit"
    if [ $where = game ]; then
      xdotool click 1
      eventually point_and_see_wizard "$w" 300 || fail "no game started"
    fi
    xdotool key --clearmodifiers alt+F4
    local status
    wait_for_end
    [ "$status" = 0 ] || fail "the close button in the $where ended it with status $status"
  done
}

# Each damaged picture: status 1, one line naming it, no window left; with --error-window also a
# message box, which OK closes.
# Presses Return on the message box until the game has ended or 20 s have passed: a box just
# shown can lose the first key (seen in CI, where the game then waited in the box for good).
close_box() {
  local end=$((SECONDS + 20)) pressed
  while kill -0 "$game_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
    xdotool windowactivate --sync "$1" key Return 2>/dev/null || true
    pressed=$((SECONDS + 2))
    while kill -0 "$game_pid" 2>/dev/null && [ $SECONDS -lt $pressed ]; do sleep 0.05; done
  done
}

a_missing_or_damaged_picture_ends_it_with_status_1_naming_it() {
  local damage
  for damage in missing truncated; do
    game_dir=$(mktemp -d "$scratch/game-XXXXXX")
    cp -r "$release/." "$game_dir/"
    if [ $damage = missing ]; then
      rm "$game_dir/Data/ember3.bmp"
    else
      head -c 100 "$pictures/ember3.bmp" >"$game_dir/Data/ember3.bmp"
    fi
    start_game_in "$game_dir"
    local status
    wait_for_end
    [ "$status" = 1 ] || fail "a $damage picture: status $status"
    grep -q "^error: cannot read Data/ember3.bmp: " "$game_dir/stderr" ||
      fail "a $damage picture: stderr says '$(cat "$game_dir/stderr")'"
    echo "  $damage: $(cat "$game_dir/stderr")"

    start_game_in "$game_dir" --error-window
    local box
    box=$(window_named "Magic Bats: error")
    [ -n "$box" ] || { end_game; fail "a $damage picture with --error-window: no message box"; }
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the box was closed"
    close_box "$box"
    wait_for_end
    [ "$status" = 1 ] || fail "a $damage picture, box closed: status $status"
  done
}

# Full screen covers the screen; the pointer is mapped onto the picture (1920 x 1440 shows it at
# 2.4 times): over Exit's place on the screen it lights Exit and a click there ends the game.
full_screen_and_f11_both_ways_with_the_pointer_mapped() {
  start_game --fullscreen
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  eventually placed "$w" "0 0 $screen_w $screen_h" || fail "--fullscreen: the window is at $(placement "$w")"
  eventually point_and_lit_full "$w" || fail "in full screen the pointer over Exit did not light it"
  xdotool key F11
  eventually placed_as_window "$w" || fail "F11: no 800 x 600 window, $(placement "$w")"
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "after F11 Exit never lit"
  xdotool key F11
  eventually placed "$w" "0 0 $screen_w $screen_h" || fail "F11 again: the window is at $(placement "$w")"
  eventually point_and_lit_full "$w" || fail "in full screen again Exit did not light"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "Exit in full screen ended it with status $status"
}
# The scaled window read back at 800 x 600 (every picture pixel there is a whole block): Exit lit.
exit_lit_in_scaled() {
  [ "$(window_image "$1" png:- 2>/dev/null | convert - -sample 800x600! -crop 170x30+300+150 +repage bmp:- |
    compare -metric AE - "$pictures/exit2.bmp" null: 2>&1)" = 0 ]
}
placed_as_window() { [ "$(placement "$1" | cut -d' ' -f3-)" = "800 600" ]; }
# Exit's middle, (385, 165) of the picture, is (924, 396) on the screen; its lit picture there is
# 2.4 times as large: the scaled window, read back at 800 x 600, shows it.
point_and_lit_full() {
  point "$1" 924 396 || return 1
  exit_lit_in_scaled "$1"
}

scale_2_opens_a_window_twice_as_large() {
  start_game --scale 2
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "no window"
  eventually placed_scaled "$w" || fail "--scale 2: the window is $(placement "$w")"
  eventually point_and_lit_scaled "$w" || fail "at --scale 2 the pointer over Exit did not light it"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "Exit at --scale 2 ended it with status $status"
}
placed_scaled() { [ "$(placement "$1" | cut -d' ' -f3-)" = "1600 1200" ]; }
point_and_lit_scaled() {
  point "$1" 770 330 || return 1
  exit_lit_in_scaled "$1"
}

# Opens of the game's pictures, counted from inotify's log of its Data folder.
opens() { wc -l <"$scratch/opens.log"; }
# Whether n opens come within the seconds.
opens_come() {
  local before end=$((SECONDS + $1))
  before=$(opens)
  while [ $SECONDS -lt $end ]; do
    [ "$(opens)" -gt "$before" ] && return 0
    sleep 0.05
  done
  return 1
}
no_opens_for() {
  local before
  before=$(opens)
  sleep "$1"
  [ "$(opens)" = "$before" ]
}
minimised_it_pauses_and_restored_it_goes_on() {
  local where
  for where in menu game; do
    start_game
    inotifywait -m -q -e open --format %f "$game_dir/Data" >"$scratch/opens.log" 2>/dev/null &
    local watcher=$!
    local w
    w=$(game_window)
    [ -n "$w" ] || fail "no window"
    eventually lit_under_pointer "$w" 385 115 start2.bmp 300 100 || fail "Start never lit"
    if [ $where = game ]; then
      xdotool click 1
      eventually point_and_see_wizard "$w" 300 || fail "no game started"
    fi
    opens_come 2 || fail "in the $where, visible, no picture was opened"
    xdotool windowminimize --sync "$w" 2>/dev/null
    # A frame begun before the pause may still end: then 1.5 s without a single open.
    eventually --within 5 no_opens_for 0.3 || fail "in the $where, minimised, the frames went on"
    no_opens_for 1.5 || fail "in the $where, minimised, pictures were opened"
    xdotool windowactivate --sync "$w" 2>/dev/null
    opens_come 3 || fail "in the $where, restored, the frames did not go on"
    if [ $where = game ]; then
      eventually point_and_see_wizard "$w" 200 || fail "restored, the wizard does not follow"
    else
      eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "restored, Exit never lit"
    fi
    kill "$watcher"
    wait "$watcher" 2>/dev/null || true
    if [ $where = menu ]; then
      xdotool click 1
    else
      xdotool key --clearmodifiers alt+F4
    fi
    local status
    wait_for_end
    [ "$status" = 0 ] || fail "it ended with status $status"
  done
}

installer_installs_silently_and_the_uninstaller_leaves_nothing() {
  local setup=$top/build/windows/$name-setup.exe
  local folder="$WINEPREFIX/drive_c/Program Files/Magic Bats"
  local shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Magic Bats.lnk"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MagicBats'
  timeout 120 wine "$setup" /S || fail "the installer failed"
  wineserver -w
  local expected
  expected=$( (cd "$release" && find . -type f; echo ./uninstall.exe) | LC_ALL=C sort)
  [ "$(cd "$folder" && find . -type f | LC_ALL=C sort)" = "$expected" ] ||
    fail "installed: $(cd "$folder" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
  cmp -s "$folder/magicbats.exe" "$release/magicbats.exe" || fail "the installed .exe differs"
  [ -f "$shortcut" ] || fail "no Start-menu shortcut"
  local entry
  entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
  local value
  for value in DisplayName DisplayVersion UninstallString DisplayIcon; do
    grep -q "^ *$value " <<<"$entry" || fail "the Uninstall key has no $value: $entry"
  done
  grep -q "DisplayVersion *REG_SZ *$version$" <<<"$entry" || fail "DisplayVersion: $entry"

  # Started from elsewhere, as a shortcut does: the pictures beside the .exe serve.
  local elsewhere
  elsewhere=$(mktemp -d "$scratch/elsewhere-XXXXXX")
  game_dir=$elsewhere
  (cd "$elsewhere" && exec wine "$folder/magicbats.exe" >"$elsewhere/stdout" 2>"$elsewhere/stderr" </dev/null) &
  game_pid=$!
  local w
  w=$(game_window)
  [ -n "$w" ] || fail "the installed game opened no window: $(cat "$elsewhere/stderr")"
  eventually lit_under_pointer "$w" 385 165 exit2.bmp 300 150 || fail "the installed game's Exit never lit"
  xdotool click 1
  local status
  wait_for_end
  [ "$status" = 0 ] || fail "the installed game ended with status $status"

  timeout 120 wine "$folder/uninstall.exe" /S || fail "the uninstaller failed"
  # The uninstaller copies itself away and runs from there: its end is the wineserver's.
  wineserver -w
  [ ! -e "$folder" ] || fail "left behind: $(find "$folder" | tr '\n' ' ')"
  [ ! -e "$shortcut" ] || fail "the shortcut is left"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the Uninstall key is left"
}

all_tests=(unit_tests menu_lights_its_buttons_and_exit_ends_it
  exit_never_takes_the_keyboard_and_mouse_back a_game_follows_the_pointer_fires_and_escape_returns_to_the_menu
  a_quick_click_starts_and_a_quick_escape_returns the_close_button_ends_it_from_the_menu_and_from_a_game
  a_missing_or_damaged_picture_ends_it_with_status_1_naming_it
  full_screen_and_f11_both_ways_with_the_pointer_mapped scale_2_opens_a_window_twice_as_large
  minimised_it_pauses_and_restored_it_goes_on
  installer_installs_silently_and_the_uninstaller_leaves_nothing)
tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=("${all_tests[@]}")

begun=$SECONDS
wineboot -i >/dev/null 2>&1
wineserver -w
echo "fresh Wine prefix in $((SECONDS - begun)) s"
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!
eventually bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { echo "openbox did not start"; exit 1; }

for t in "${tests[@]}"; do
  started=$SECONDS
  # What a test started in the background ends with it, however it ends.
  if (trap 'kill $(jobs -p) 2>/dev/null || true' EXIT; "$t"); then
    echo "ok   $t ($((SECONDS - started)) s)"
  else
    echo "FAIL $t ($((SECONDS - started)) s)"
    failures=$((failures + 1))
  fi
  # Nothing of one test stays running into the next, nor the settings a game remembered.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/magicbats
done
kill "$openbox_pid" 2>/dev/null || true
wait "$openbox_pid" 2>/dev/null || true
echo "${#tests[@]} tests, $failures failed, in $((SECONDS - begun)) s"
[ $failures = 0 ]
