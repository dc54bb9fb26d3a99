#!/usr/bin/env bash
# Builds the game and its unit tests for other Debian architectures (s390x, big-endian, and
# arm64 by default, or those named) with Debian's cross compilers, against each architecture's
# own Debian packages of Allegro, X11 and GoogleTest, and runs the unit tests, the replay among
# them, under qemu-user on a private virtual display. The pictures are the native build's, so
# this checks the game's code and not the painter.
#
# Each architecture's packages are unpacked into build/cross/ARCH/sysroot (kept for the next
# run) through a private apt configuration: the machine's dpkg architectures stay as they are.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scripts/setup.sh cross

# Debian architecture, GNU triplet.
declare -A triplets=([s390x]=s390x-linux-gnu [arm64]=aarch64-linux-gnu)
packages=(liballegro4-dev libjpgalleg4-dev libx11-dev libxrandr-dev libxrender-dev libxres-dev
  libxcursor-dev libxfixes-dev libgtest-dev libstdc++6)

# Tests the emulator cannot run, by architecture. This one draws a menu frame right after a
# frame tick and expects it done before the next, 50 ms later: under qemu-user a menu frame on
# s390x takes longer than that, so the emulator, not the game, misses it.
declare -A emulator_too_slow=(
  [s390x]=menu_frame.start_plays_a_game_and_the_counter_then_stands_at_minus_one)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Downloads the packages and their dependencies for the architecture and unpacks them into the
# sysroot; skipped when the sysroot holds this package list already.
make_sysroot() {
  local arch=$1 sysroot=$2
  local stamp="$sysroot/.packages" wanted="${packages[*]}"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return
  local begun=$SECONDS
  local apt="$scratch/apt-$arch"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial"
  touch "$apt/status"
  local options=(-qq -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=$apt/status"
    -o "Dir::Cache=$apt" -o "Dir::Cache::archives=$apt/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update
  apt-get "${options[@]}" install --download-only -y --no-install-recommends "${packages[@]}" \
    >/dev/null
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$apt"/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  echo "$wanted" >"$stamp"
  local debs=("$apt"/archives/*.deb)
  echo "$arch: sysroot of ${#debs[@]} packages ($(du -sh "$sysroot" | cut -f1)) in $((SECONDS - begun)) s"
  rm -rf "$apt"
}

# The game itself from its build folder: its menu shows Exit lit under the pointer, exactly as
# painted, and a click on Exit ends it with status 0. The emulator is slow: a minute to show it.
game_shows_its_menu_and_exits() {
  # shellcheck disable=SC2016  # a script for the shell on the display, expanded there
  "$top/scripts/with-xvfb.sh" bash -c 'set -euo pipefail
    . "$1/tests/window_check.sh"
    load_layout "$1"
    timeout 120 "$2" -L "$3" ./magicbats & game=$!
    window=$(game_window 60)
    [ -n "$window" ] || { echo "the game never opened its window" >&2; exit 1; }
    # A move the library can see even if it missed the one before, then a look at Exit.
    n=0
    exit_lit() {
      n=$((n + 1))
      xdotool mousemove --window "$window" $((button_middle_x - n % 2)) "$exit_middle_y"
      window_shows "$window" Data/exit2.bmp "$button_x" "$exit_y"
    }
    within_seconds 60 exit_lit || { echo "the menu never showed Exit lit" >&2; exit 1; }
    xdotool click 1
    wait $game' bash "$top" "$@"
}

# The pictures and icons, painted by the native build.
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)" --target pictures >/dev/null

architectures=("$@")
[ $# -gt 0 ] || architectures=(s390x arm64)
for arch in "${architectures[@]}"; do
  triplet=${triplets[$arch]:?"unknown architecture $arch (known: ${!triplets[*]})"}
  start=$SECONDS
  root=$PWD/build/cross/$arch
  make_sysroot "$arch" "$root/sysroot"
  cmake -S . -B "$root/build" --toolchain cmake/cross.cmake -DMAGICBATS_CROSS_TRIPLET="$triplet" \
    -DMAGICBATS_CROSS_SYSROOT="$root/sysroot" -DMAGICBATS_PAINTED_IN="$PWD/build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DMAGICBATS_WERROR=ON \
    --no-warn-unused-cli >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target magicbats unit_tests >/dev/null
  built=$((SECONDS - start))
  echo "$arch: $(file -b "$root/build/unit_tests" | cut -d, -f1-2), ready in ${built} s"
  (cd "$root/build" && "$top/scripts/with-xvfb.sh" "qemu-${triplet%%-*}-static" \
    -L "$root/sysroot" ./unit_tests --gtest_brief=1 --gtest_filter="-${emulator_too_slow[$arch]:-}")
  echo "$arch: unit tests passed under qemu-user in $((SECONDS - start - built)) s"
  (cd "$root/build" && game_shows_its_menu_and_exits "qemu-${triplet%%-*}-static" "$root/sysroot")
  echo "$arch: the game showed its menu and Exit ended it with status 0"
done
