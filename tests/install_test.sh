#!/usr/bin/env bash
# Builds the game alone with its install prefix in a scratch folder, installs it there, and
# checks the installed tree file by file; then starts the installed binary from another working
# directory on the test's display: the menu must show the installed pictures, and Exit must end
# it with status 0. Usage: install_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1 work=$2
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work/elsewhere"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j"$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null

# Exactly these files, and nothing else (no build stamp, no stray file).
expected=(
  bin/magicbats
  share/applications/magicbats.desktop
  share/doc/magicbats/LICENSE
  share/doc/magicbats/README.md
  share/man/man6/magicbats.6
  share/metainfo/io.github.magicbats.MagicBats.metainfo.xml
)
for size in 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/magicbats.png"); done
for p in menuhatter start1 start2 exit1 exit2 hatter1 ember{1..8} denever{1..9} magicball{1..8}; do
  expected+=("share/games/magicbats/$p.bmp")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "the installed tree differs from the expected files (< expected, > installed)"
[ -x "$prefix/bin/magicbats" ] || fail "the binary is not executable"
for size in 48 64 128 256; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/magicbats.png")" = "${size}x${size}" ] ||
    fail "the ${size}px icon has the wrong size"
done
desktop-file-validate "$prefix/share/applications/magicbats.desktop" || fail "desktop file"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.magicbats.MagicBats.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/"*.xml)"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/magicbats.6" 2>&1 >/dev/null | grep . &&
  fail "the man page has warnings"

# The questions: answered on stdout with status 0; a wrong argument: usage on stderr, status 2.
game=$prefix/bin/magicbats
[ "$("$game" --version)" = "magicbats 1.0.0" ] || fail "--version"
"$game" --help | grep -q "^Usage: magicbats" || fail "--help"
"$game" --help | grep -q "$prefix/share/games/magicbats" || fail "--help names the data folder"
for word in --fullscreen "--scale N" F11; do "$game" --help | grep -q -- "$word" || fail "--help names $word"; done
status=0
"$game" --frobnicate >"$work/out" 2>"$work/err" || status=$?
[ $status -eq 2 ] && [ ! -s "$work/out" ] && grep -q "^Usage: magicbats" "$work/err" || fail "unknown argument: status $status"

# Started from a folder without pictures, it reads the installed ones.
cd "$work/elsewhere"
"$game" 2>"$work/err" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 5 xdotool search --sync --name "^Magic Bats$" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "no window: $(cat "$work/err")"
[ "$(xprop -id "$window" WM_CLASS)" = 'WM_CLASS(STRING) = "magicbats", "magicbats"' ] || fail "window class"
xprop -id "$window" WM_HINTS | grep -q "bitmap id # to use for icon" || fail "the window has no icon"
xdotool mousemove --window "$window" 700 500
shown=""
for _ in $(seq 40); do
  import -window "$window" -crop 170x30+300+100 +repage "$work/start.png" 2>/dev/null || true
  if [ "$(compare -metric AE "$work/start.png" "$prefix/share/games/magicbats/start1.bmp" null: 2>&1 || true)" = 0 ]; then
    shown=yes
    break
  fi
  sleep 0.05
done
[ -n "$shown" ] || fail "the menu does not show the installed Start picture"
xdotool mousemove --window "$window" 385 165 click 1
status=0
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
wait $pid || status=$?
[ $status -eq 0 ] || fail "Exit ended it with status $status: $(cat "$work/err")"

# The launcher's second action: the installed game over the whole screen, Exit at its scaled place.
read -r -a action < <(sed -n '/^\[Desktop Action fullscreen\]/,/^\[/s/^Exec=//p' "$prefix/share/applications/magicbats.desktop")
[ "${action[*]:1}" = "--fullscreen" ] || fail "the full-screen action runs '${action[*]}'"
"$prefix/bin/$(basename "${action[0]}")" "${action[@]:1}" 2>"$work/err" &
pid=$!
window=$(timeout 5 xdotool search --sync --name "^Magic Bats$" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "no full-screen window: $(cat "$work/err")"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
covered=""
for _ in $(seq 40); do
  [ "$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = "${screen_w}x${screen_h}" ] && covered=yes && break
  sleep 0.05
done
[ -n "$covered" ] || fail "the full-screen window does not cover the ${screen_w}x${screen_h} screen"
# Exit's middle, picture pixel (385, 165), on the picture scaled to the screen's height.
picture_w=$((screen_h * 4 / 3))
xdotool mousemove --window "$window" $(((screen_w - picture_w) / 2 + 385 * picture_w / 800)) $((165 * screen_h / 600)) click 1
status=0
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
wait $pid || status=$?
[ $status -eq 0 ] || fail "Exit in full screen ended it with status $status: $(cat "$work/err")"
echo "installed tree, launcher and its full-screen action, icons, man page, metainfo and the installed game: all as expected"
