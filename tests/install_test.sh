#!/usr/bin/env bash
# Builds the game alone with its install prefix in a scratch folder, installs it there, and
# checks the installed tree file by file; then starts the installed binary from another working
# directory, beside an unrelated Data folder, on the test's display: the menu must show the
# installed pictures, and Exit must end it with status 0. Usage: install_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1 work=$2
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work/elsewhere"
# The game's settings in the test's own folder, never the runner's.
export XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=window_check.sh
. "$source_dir/tests/window_check.sh"
load_layout "$source_dir"

cmake -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j"$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null

# Exactly these files, and nothing else (no build stamp, no stray file).
expected=(
  bin/magicbats
  share/applications/io.github.magicbats.magicbats.desktop
  share/doc/magicbats/LICENSE
  share/doc/magicbats/README
  share/man/man6/magicbats.6
  share/metainfo/io.github.magicbats.magicbats.metainfo.xml
)
# The icon sizes as the build lists them, from the painter's own list.
[ -s "$work/build/icon-sizes.txt" ] || fail "the build wrote no list of icon sizes"
mapfile -t icon_sizes <"$work/build/icon-sizes.txt"
for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/magicbats.png"); done
# The pictures as the build lists them, from the game's own table.
[ -s "$work/build/picture-files.txt" ] || fail "the build wrote no list of pictures"
while read -r picture; do expected+=("share/games/magicbats/$picture"); done <"$work/build/picture-files.txt"
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "the installed tree differs from the expected files (< expected, > installed)"
[ -x "$prefix/bin/magicbats" ] || fail "the binary is not executable"
for size in "${icon_sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/magicbats.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon has the wrong size"
  # decoded in full (a damaged stream fails here), and compressed: half its raw size at most
  [ "$(convert "$icon" -depth 8 rgba:- | wc -c)" -eq $((size * size * 4)) ] || fail "the ${size}px icon does not decode"
  [ "$(stat -c %s "$icon")" -le $((size * size * 4 / 2 + 1024)) ] || fail "the ${size}px icon is not compressed"
done
desktop-file-validate "$prefix/share/applications/io.github.magicbats.magicbats.desktop" || fail "desktop file"
# Pedantic, and over the whole tree, so the launcher the metainfo names must be there: any note fails.
notes=$(appstreamcli validate-tree --pedantic --no-net "$prefix" 2>&1 | grep -v "^. Validation was successful\.$" || true)
[ -z "$notes" ] || fail "metainfo: $notes"
# Its screenshots are the README's, by the project's web address: each names a picture in docs/.
metainfo=$prefix/share/metainfo/io.github.magicbats.magicbats.metainfo.xml
mapfile -t shots < <(grep -o 'https://raw.githubusercontent.com/magicbats/magicbats/main/docs/[^<]*' "$metainfo")
[ "${#shots[@]}" -ge 2 ] || fail "metainfo: fewer than two screenshots"
for shot in "${shots[@]}"; do [ -f "$source_dir/docs/${shot##*/}" ] || fail "metainfo: no docs/${shot##*/}"; done
# Cleanly with this prefix, and with one far deeper than a line is wide.
man_page=$prefix/share/man/man6/magicbats.6
grep -qF "$prefix/share/games/magicbats" "$man_page" || fail "the man page does not name the data folder"
sed "s|$prefix|$(printf '/a-folder-deep-down-%.0s' {1..15})|g" "$man_page" >"$work/deep-prefix.6"
for page in "$man_page" "$work/deep-prefix.6"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot render $page: $warnings"
  [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
done

# The questions: answered on stdout with status 0; a wrong argument: usage on stderr, status 2.
game=$prefix/bin/magicbats
[ "$("$game" --version)" = "magicbats 1.0.0" ] || fail "--version"
"$game" --help | grep -q "^Usage: magicbats" || fail "--help"
"$game" --help | grep -q "$prefix/share/games/magicbats" || fail "--help names the data folder"
for word in --fullscreen "--scale N" F11; do "$game" --help | grep -q -- "$word" || fail "--help names $word"; done
status=0
"$game" --frobnicate >"$work/out" 2>"$work/err" || status=$?
if [ $status -ne 2 ] || [ -s "$work/out" ] || ! grep -q "^Usage: magicbats" "$work/err"; then
  fail "unknown argument: status $status"
fi

# Started from a folder without pictures, beside a Data folder that is not the game's, it reads
# the installed ones.
mkdir -p "$work/elsewhere/Data"
echo "not a picture" >"$work/elsewhere/Data/notes.txt"
cd "$work/elsewhere"
"$game" 2>"$work/err" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(game_window 10)
[ -n "$window" ] || fail "no window: $(cat "$work/err")"
[ "$(xprop -id "$window" WM_CLASS)" = 'WM_CLASS(STRING) = "magicbats", "magicbats"' ] || fail "window class"
xprop -id "$window" WM_HINTS | grep -q "bitmap id # to use for icon" || fail "the window has no icon"
[ "$(xprop -id "$window" _NET_WM_ICON | grep -c -e 'Icon (16 x 16)' -e 'Icon (32 x 32)' -e 'Icon (48 x 48)')" -eq 3 ] ||
  fail "the window has no _NET_WM_ICON in 16, 32 and 48 pixels for panels"
menu_shown "$window" "$prefix/share/games/magicbats" || fail "the menu does not show the installed Start and Exit pictures"
xdotool mousemove --window "$window" "$button_middle_x" "$exit_middle_y" click 1
status=0
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
wait $pid || status=$?
[ $status -eq 0 ] || fail "Exit ended it with status $status: $(cat "$work/err")"

# The launcher's second action: the installed game over the whole screen, Exit at its scaled place.
read -r -a action < <(sed -n '/^\[Desktop Action fullscreen\]/,/^\[/s/^Exec=//p' "$prefix/share/applications/io.github.magicbats.magicbats.desktop")
[ "${action[*]:1}" = "--fullscreen --error-window" ] || fail "the full-screen action runs '${action[*]}'"
"$prefix/bin/$(basename "${action[0]}")" "${action[@]:1}" 2>"$work/err" &
pid=$!
window=$(game_window 10)
[ -n "$window" ] || fail "no full-screen window: $(cat "$work/err")"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
covered=""
for _ in $(seq 40); do
  [ "$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = "${screen_w}x${screen_h}" ] && covered=yes && break
  sleep 0.05
done
[ -n "$covered" ] || fail "the full-screen window does not cover the ${screen_w}x${screen_h} screen"
# Exit's middle on the picture scaled to the screen's height (this screen is wider than 4:3).
shown_w=$((screen_h * picture_w / picture_h))
xdotool mousemove --window "$window" $(((screen_w - shown_w) / 2 + button_middle_x * shown_w / picture_w)) \
  $((exit_middle_y * screen_h / picture_h)) click 1
status=0
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
wait $pid || status=$?
[ $status -eq 0 ] || fail "Exit in full screen ended it with status $status: $(cat "$work/err")"
echo "installed tree, launcher and its full-screen action, icons, man page, metainfo and the installed game: all as expected"
