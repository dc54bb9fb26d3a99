#!/usr/bin/env bash
# Cross-builds Allegro 4.4.3.1 and its jpgalleg add-on as static libraries for 64-bit Windows
# with Debian's mingw-w64 compilers, from Debian's own source package, with the patches in
# windows/allegro-patches applied, and installs them into build/windows/allegro (include/, lib/,
# lib/pkgconfig/). Then links a small program against them and runs it under Wine on a private
# virtual display, in a fresh Wine prefix, to see that the keyboard, mouse, timer and a windowed
# screen start.
#
# The build is kept in build/windows and skipped while its stamp still matches the version, the
# source checksum, the options and the patches; the Wine check then runs only with --check.
#
#   build-windows-allegro.sh [--check]
source "$(dirname "$0")/lib.sh"
# shellcheck source=debian-source.sh
source scripts/debian-source.sh

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

version=4.4.3.1
source_package=allegro4.4
triplet=x86_64-w64-mingw32
work=$top/build/windows
prefix=$work/allegro
stamp=$prefix/.stamp
patches=("$top"/windows/allegro-patches/*.patch)

# --- Debian packages, installed only when missing ----------------------------------------------
scripts/setup.sh allegro-windows

# Allegro's CMake options: the library and jpgalleg only, static, nothing else to build.
cmake_options=(-DCMAKE_BUILD_TYPE=Release -DSHARED=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off
  -DWANT_LOGG=off -DWANT_JPGALLEG=on -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off)
# What links with the static library on Windows: the PLATFORM_LIBS that Allegro's CMakeLists.txt
# gives its WIN32 build (it writes no allegro-config or .pc file for Windows itself).
platform_libs="-lkernel32 -luser32 -lgdi32 -lcomdlg32 -lole32 -ldinput -lddraw -ldxguid -lwinmm -ldsound"

wanted_stamp() {
  echo "allegro $version"
  echo "options ${cmake_options[*]}"
  echo "compiler $("$triplet-gcc-posix" -dumpfullversion)"
  sha256sum "${patches[@]}" "$top/windows/toolchain-mingw64.cmake" \
    "$top/scripts/build-windows-allegro.sh" "$top/scripts/debian-source.sh" | sed "s|$top/||"
}

link_flags() {
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH="" \
    pkg-config --static --cflags --libs jpgalleg
}

build() {
  local begun=$SECONDS src=$work/source
  fetch_debian_source "$work" "$source_package" "$version"
  rm -rf "$work/build" "$prefix"
  unpack_patched "$src" "${patches[@]}"
  cmake -S "$src" -B "$work/build" --toolchain "$top/windows/toolchain-mingw64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${cmake_options[@]}" -Wno-dev >"$work/configure.log"
  cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; exit 1; }
  cmake --install "$work/build" >/dev/null

  # pkg-config files from Allegro's own templates, which its CMake fills in for Unix only.
  # ALLEGRO_STATICLINK keeps the headers from declaring everything as imported from a DLL.
  mkdir -p "$prefix/lib/pkgconfig"
  # The version is the one Allegro's CMake gives them (4.4.3), as in Debian's own .pc files.
  local name pc_version
  pc_version=$(sed -n 's/^set(ALLEGRO_VERSION \([0-9.]*\))$/\1/p' "$src/CMakeLists.txt")
  for name in allegro jpgalleg; do
    # shellcheck disable=SC2016  # ${prefix} is pkg-config's own variable, written as it is
    sed -e "s|@prefix@|$prefix|" -e 's|@libdir@|${prefix}/lib|' -e 's|@includedir@|${prefix}/include|' \
      -e "s|@ALLEGRO_VERSION@|$pc_version|" -e 's|@lib_type@@lib_linkage@||' \
      -e "s|^Cflags: \(.*\)|Cflags: \1 -DALLEGRO_STATICLINK|" \
      "$src/misc/$name.pc.in" >"$prefix/lib/pkgconfig/$name.pc"
  done
  sed -i "s|@link_with@|$platform_libs|" "$prefix/lib/pkgconfig/allegro.pc"
  sed -i "s| @link_with@||" "$prefix/lib/pkgconfig/jpgalleg.pc"

  echo "Allegro $version and jpgalleg built and installed into ${prefix#"$top"/} in $((SECONDS - begun)) s"
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(wanted_stamp)" ]; then
  echo "Allegro $version for Windows in ${prefix#"$top"/} is up to date"
  if [ $check = 0 ]; then
    echo "link flags: -static $(link_flags)"
    exit 0
  fi
else
  rm -f "$stamp"
  build
  wanted_stamp >"$stamp"
fi

# --- Proof: link a program against the installed libraries and start it under Wine -------------
smoke=$work/smoke
mkdir -p "$smoke"
cat >"$smoke/smoke.c" <<'EOF'
#include <allegro.h>
#include <jpgalleg.h>
#include <stdio.h>

int main(void)
{
   int init = allegro_init(), timer = install_timer(), keyboard = install_keyboard();
   int mouse = install_mouse(), jpg = jpgalleg_init();
   set_color_depth(32);
   int gfx = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0);
   printf("allegro_init %d, install_timer %d, install_keyboard %d (%s), install_mouse %d (%s), "
          "jpgalleg_init %d, set_gfx_mode %d\n", init, timer, keyboard,
          keyboard_driver ? keyboard_driver->ascii_name : "none", mouse,
          mouse_driver ? mouse_driver->ascii_name : "none", jpg, gfx);
   fflush(stdout);
   /* install_mouse() falls back to a driver without a mouse, which counts as a failure here. */
   int failed = init || timer || keyboard || mouse <= 0 || !mouse_driver
                || mouse_driver->id == MOUSEDRV_NONE || jpg || gfx;
   allegro_exit();
   return failed;
}
END_OF_MAIN()
EOF
# shellcheck disable=SC2046
"$triplet-gcc-posix" -O2 -Wall -o "$smoke/smoke.exe" "$smoke/smoke.c" -static $(link_flags)
echo "link flags: -static $(link_flags)"

wine_scratch
status=0
# shellcheck disable=SC2016  # a script for the shell on the display, expanded there
"$top/scripts/with-xvfb.sh" bash -c '
  begun=$SECONDS
  wineboot -i >/dev/null 2>&1
  wineserver -w
  echo "fresh Wine prefix ready in $((SECONDS - begun)) s"
  timeout 60 wine "$1" </dev/null
  result=$?
  [ $result = 124 ] && echo "the program hung"
  wineserver -k 2>/dev/null
  wineserver -w
  exit $result' bash "$smoke/smoke.exe" || status=$?
if [ $status = 0 ]; then
  echo "under Wine the keyboard, mouse, timer and a windowed screen started"
else
  echo "under Wine the program failed (status $status)" >&2
fi
exit $status
