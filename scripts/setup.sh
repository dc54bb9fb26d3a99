#!/usr/bin/env bash
# Installs the Debian packages a task needs, quietly and at once when all are there:
#   setup.sh game      the game and its pictures: a compiler, CMake, pkg-config, Allegro
#   setup.sh test      that, and the tests, the soak, the benchmark and the install checks
#   setup.sh package   that, and the Debian packaging tools, lintian and autopkgtest
#   setup.sh cross     the test set, and the cross compilers and qemu-user for other architectures
#   setup.sh windows   the test set, and mingw-w64, Wine, NSIS and GoogleTest's source for Windows
#   setup.sh web       the game set, and emscripten, GoogleTest's source, chromium, python3-websockets
source "$(dirname "$0")/lib.sh"

game=(g++ cmake make pkg-config liballegro4-dev libjpgalleg4-dev libx11-dev
  libxrandr-dev libxrender-dev libxcursor-dev)
test=("${game[@]}" libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils
  imagemagick valgrind desktop-file-utils appstream man-db openbox
  icewm x11-xserver-utils libxres-dev libxfixes-dev x11-apps
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-powerpc64le-linux-gnu
  g++-s390x-linux-gnu qemu-user-static)
package=("${test[@]}" dpkg-dev debhelper fakeroot lintian autopkgtest)
cross=("${test[@]}" file)
# wine64 runs 64-bit programs; wine brings the wine, wineboot and wineserver commands.
windows=("${test[@]}" g++-mingw-w64-x86-64-posix wine wine64 nsis googletest inotify-tools
  dpkg-dev patch ca-certificates)
# The browser build: emscripten, GoogleTest's source for the unit tests under node, the headless
# browser that drives the page (without its recommends: they are over a gigabyte) and the
# websockets its DevTools protocol is spoken over; zip packs the release.
web=("${game[@]}" emscripten googletest nodejs chromium python3-websockets zip dpkg-dev patch
  ca-certificates)

case "${1:-game}" in
  game) packages=("${game[@]}") ;;
  test) packages=("${test[@]}") ;;
  package) packages=("${package[@]}") ;;
  cross) packages=("${cross[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  web) packages=("${web[@]}") ;;
  *) echo "usage: $0 [game|test|package|cross|windows|web]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing Debian packages: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
