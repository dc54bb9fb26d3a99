#!/usr/bin/env bash
# Builds Allegro 4.4.3.1 and its jpgalleg add-on as static libraries for the browser with Debian's
# emscripten, from Debian's own source package, with the patches in web/allegro-patches applied,
# and installs them into build/web-work/allegro (include/, lib/, lib/pkgconfig/). The library's
# own CMake builds it through emcmake; its one probe that runs a program runs it under node.
#
# The build is kept and skipped while its stamp still matches the version, the options, the
# compiler and the patches.
source "$(dirname "$0")/lib.sh"
# shellcheck source=debian-source.sh
source scripts/debian-source.sh

version=4.4.3.1
source_package=allegro4.4
work=$top/build/web-work
prefix=$work/allegro
stamp=$prefix/.stamp
patches=("$top"/web/allegro-patches/*.patch)

scripts/setup.sh web
# Debian's emscripten finds its acorn among Debian's node modules; node 20 runs its output only
# without the fetch it would otherwise try for the .wasm.
export NODE_PATH=/usr/share/nodejs
node=(node --no-experimental-fetch)

# The library and jpgalleg only, static, no modules to load, no X11, no sound, nothing else to
# build. The C library holds clock_gettime: no librt to find.
cmake_options=(-DCMAKE_BUILD_TYPE=MinSizeRel -DSHARED=off -DWANT_MODULES=off -DWANT_X11=off
  -DWANT_OSS=off -DWANT_ALSA=off -DWANT_JACK=off -DWANT_SGIAUDIO=off -DWANT_ALLEGROGL=off
  -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=on -DWANT_EXAMPLES=off -DWANT_TOOLS=off
  -DWANT_TESTS=off -DWANT_DOCS=off -DRT_LIBRARY=c "-DCMAKE_C_FLAGS=-msimd128 -mbulk-memory")

wanted_stamp() {
  echo "allegro $version"
  echo "options ${cmake_options[*]}"
  echo "compiler $(emcc --version | head -1)"
  sha256sum "${patches[@]}" "$top/scripts/build-web-allegro.sh" "$top/scripts/debian-source.sh" | sed "s|$top/||"
}

build() {
  local begun=$SECONDS src=$work/allegro-source
  fetch_debian_source "$work" "$source_package" "$version"
  rm -rf "$work/allegro-build" "$prefix"
  unpack_patched "$src" "${patches[@]}"
  emcmake cmake -S "$src" -B "$work/allegro-build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(IFS=';'; echo "${node[*]}")" "${cmake_options[@]}" \
    -Wno-dev >"$work/allegro-configure.log" 2>&1 || { tail -30 "$work/allegro-configure.log" >&2; exit 1; }
  cmake --build "$work/allegro-build" -j"$(nproc)" >"$work/allegro-build.log" 2>&1 ||
    { tail -30 "$work/allegro-build.log" >&2; exit 1; }
  cmake --install "$work/allegro-build" >/dev/null
  # The .pc files as the library's CMake writes them for Unix, pointing into the prefix.
  if [ ! -f "$prefix/lib/pkgconfig/allegro.pc" ] || [ ! -f "$prefix/lib/pkgconfig/jpgalleg.pc" ]; then
    echo "the library's build wrote no allegro.pc or jpgalleg.pc" >&2
    exit 1
  fi
  local config=$prefix/include/allegro/platform/alplatf.h
  for wanted in ALLEGRO_UNIX ALLEGRO_NO_ASM; do
    grep -q "#define $wanted" "$config" || { echo "$config does not define $wanted" >&2; exit 1; }
  done
  echo "Allegro $version and jpgalleg built for the browser into ${prefix#"$top"/} in $((SECONDS - begun)) s"
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(wanted_stamp)" ]; then
  echo "Allegro $version for the browser in ${prefix#"$top"/} is up to date"
else
  rm -f "$stamp"
  build
  wanted_stamp >"$stamp"
fi
