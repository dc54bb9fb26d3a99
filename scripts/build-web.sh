#!/usr/bin/env bash
# Builds the game for web browsers with Debian's emscripten and makes what a static web host
# serves, in build/web/:
#   index.html page.css page.js sw.js icons/   the page around the game, its icons and the
#                                             service worker that keeps it for offline play
#   magicbats.js magicbats.wasm magicbats.data  the game, and its pictures packed for it
#   magicbats-VERSION-web.zip                   all of that in a folder named as the zip
# On the way: Allegro and jpgalleg for the browser (scripts/build-web-allegro.sh), and the
# pictures and icons painted by a native build of the painter (it paints the same bytes
# everywhere). Each step is kept and skipped when its inputs are unchanged; scripts/test-web.sh
# tests it. --profiling builds the same page with its functions' names, for bench/web_profile.py,
# into build/web-profiling/ (no zip).
source "$(dirname "$0")/lib.sh"
work=$top/build/web-work
out=$top/build/web
game=$work/game
profiling=OFF
if [ "${1:-}" = --profiling ]; then
  profiling=ON out=$top/build/web-profiling game=$work/game-profiling
fi
begun=$SECONDS

scripts/setup.sh web
scripts/build-web-allegro.sh
# Only the libraries built for the browser: none of the machine's own.
export NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR=$work/allegro/lib/pkgconfig PKG_CONFIG_PATH=

# The pictures and icons, painted natively: only the painter is built there.
env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH cmake -S . -B "$work/painter" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/painter" -j"$(nproc)" --target pictures >/dev/null

# The libraries pkg-config names lie outside emscripten's own folder: CMake may look there too.
emcmake cmake -S . -B "$game" -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_BUILD_TYPE=Release -DMAGICBATS_WERROR=ON -DBUILD_TESTING=OFF \
  -DMAGICBATS_PAINTED_IN="$work/painter" -DMAGICBATS_WEB_PROFILING=$profiling >"$game-configure.log" 2>&1 ||
  { tail -30 "$game-configure.log" >&2; exit 1; }
cmake --build "$game" -j"$(nproc)" --target magicbats >"$game-build.log" 2>&1 ||
  { tail -30 "$game-build.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$game/CMakeCache.txt")

rm -rf "$out"
mkdir -p "$out/icons"
cp "$game"/{index.html,page.css,page.js,sw.js,magicbats.js,magicbats.wasm,magicbats.data} "$out/"
cp "$game"/icons/magicbats-{32,64,256}.png "$out/icons/"
cp LICENSE "$out/"
[ "$profiling" = OFF ] || { echo "the game with its functions' names in ${out#"$top"/}"; exit 0; }
# The same bytes from the same sources: the files in a fixed order, dated by the last commit.
name=magicbats-$version-web
stage=$work/stage
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$out" "$stage/$name"
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$stage/$name" -exec touch -t "$stamp" {} +
(cd "$stage" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -D "$out/$name.zip" -@)
rm -rf "$stage"
size() { stat -c %s "$out/$1"; }
echo "the game $version for web browsers in ${out#"$top"/} ($((SECONDS - begun)) s): magicbats.wasm $(size magicbats.wasm) bytes, magicbats.js $(size magicbats.js), magicbats.data $(size magicbats.data); $name.zip"
