#!/usr/bin/env bash
# Installs the Debian packages a task needs, quietly and at once when all are there; each command
# names the sets it runs with (one or more, default game):
#   game      the game and its pictures: a compiler, CMake, pkg-config, Allegro
#   test      that, and the tests, the soak, the benchmark, the install and the style checks
#   painter   the cross compilers for five architectures and qemu-user, for the painter's check
#   package   the test set, and the Debian packaging tools, lintian and autopkgtest
#   cross     the test set, and the arm64 and s390x cross compilers and qemu-user
#   windows   the test set, and mingw-w64, Wine, NSIS and GoogleTest's source for Windows
#             (and icoutils, whose wrestool reads the .exe's manifest back)
#   compositors  the test set, and the compositors (mutter, sway, weston, kwin with its Breeze
#             frame) with Xwayland and XTest
#   allegro-windows   mingw-w64, Wine and what else builds and checks Allegro for Windows
#   web       the game set, and emscripten, GoogleTest's source, chromium, firefox-esr,
#             python3-websockets, WebKitGTK's WebDriver server and Xvfb for it
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

game=(g++ cmake make pkg-config liballegro4-dev libjpgalleg4-dev libx11-dev
  libxrandr-dev libxrender-dev libxcursor-dev)
test=("${game[@]}" libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils
  imagemagick valgrind desktop-file-utils appstream man-db openbox
  icewm x11-xserver-utils libxres-dev libxfixes-dev x11-apps clang clang-format shellcheck)
painter=(g++ g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
  g++-powerpc64le-linux-gnu g++-s390x-linux-gnu qemu-user-static)
package=("${test[@]}" dpkg-dev debhelper fakeroot lintian autopkgtest)
cross=("${test[@]}" g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user-static file)
# wine64 runs 64-bit programs; wine brings the wine, wineboot and wineserver commands.
allegro_windows=(g++-mingw-w64-x86-64-posix cmake make dpkg-dev patch pkg-config wine wine64 xvfb
  xauth x11-utils ca-certificates)
windows=("${test[@]}" "${allegro_windows[@]}" nsis googletest inotify-tools icoutils)
# The browser build: emscripten, GoogleTest's source for the unit tests under node, the headless
# browsers that drive the page (without their recommends: chromium's are over a gigabyte) and the
# websockets their protocols (DevTools, WebDriver BiDi) are spoken over; WebKitGTK's WebDriver
# server and the X display WebKitGTK needs; zip packs the release.
web=("${game[@]}" emscripten googletest nodejs chromium firefox-esr python3-websockets
  webkit2gtk-driver xvfb zip dpkg-dev patch ca-certificates)
# dbus-run-session gives mutter its session bus; grim takes sway's screenshots.
compositors=("${test[@]}" mutter sway weston kwin-wayland kwin-style-breeze xwayland dbus-daemon
  libxtst-dev grim)

packages=()
[ $# -gt 0 ] || set -- game
for set_name in "$@"; do
  case "$set_name" in
    game) packages+=("${game[@]}") ;;
    test) packages+=("${test[@]}") ;;
    painter) packages+=("${painter[@]}") ;;
    package) packages+=("${package[@]}") ;;
    cross) packages+=("${cross[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    allegro-windows) packages+=("${allegro_windows[@]}") ;;
    compositors) packages+=("${compositors[@]}") ;;
    web) packages+=("${web[@]}") ;;
    *)
      echo "usage: $0 [game|test|painter|package|cross|windows|allegro-windows|compositors|web]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing Debian packages: ${missing[*]}"
# Another program may be installing at the same moment: apt-get waits for dpkg's lock (up to ten
# minutes) with this option. The package lists' lock, which apt-get update takes, it does not
# wait for: that update is tried again while another holds it.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
deadline=$((SECONDS + 600))
until errors=$($sudo apt-get "${wait_for_lock[@]}" update -qq 2>&1 >/dev/null); do
  if ! grep -q "Could not get lock" <<<"$errors" || [ $SECONDS -ge $deadline ]; then
    echo "$errors" >&2
    exit 1
  fi
  sleep 2
done
[ -z "$errors" ] || echo "$errors" >&2
$sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq \
  --no-install-recommends "${missing[@]}" >/dev/null
