#!/usr/bin/env bash
# Builds the game for 64-bit Windows with Debian's mingw-w64 compilers and makes what a player
# downloads:
#   build/windows/magicbats-VERSION-windows-x64.zip        magicbats.exe, Data\, LICENSE.txt, README.txt
#   build/windows/magicbats-VERSION-windows-x64-setup.exe  the same, as an installer (NSIS)
# On the way: Allegro and jpgalleg for Windows (scripts/build-windows-allegro.sh), GoogleTest for
# Windows from Debian's googletest source, the pictures painted by the native build (the painter
# paints the same bytes everywhere), and the game with its unit tests cross-built into
# build/windows/game, linked statically: nothing but the .exe and its pictures is needed.
#
# Each step is kept and skipped when its inputs are unchanged; scripts/test-windows.sh tests it
# all under Wine.
source "$(dirname "$0")/lib.sh"
work=$top/build/windows
triplet=x86_64-w64-mingw32
begun=$SECONDS

scripts/setup.sh windows
scripts/build-windows-allegro.sh

# GoogleTest's source as Debian ships it, built with the same toolchain.
googletest=$work/googletest
googletest_stamp="googletest $(dpkg-query -W -f='${Version}' googletest) $(sha256sum windows/toolchain-mingw64.cmake | cut -d' ' -f1)"
if [ "$(cat "$googletest/.stamp" 2>/dev/null)" != "$googletest_stamp" ]; then
  rm -rf "$googletest" "$work/googletest-build"
  cmake -S /usr/src/googletest -B "$work/googletest-build" --toolchain "$top/windows/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$googletest" -Wno-dev >"$work/googletest-configure.log"
  cmake --build "$work/googletest-build" -j"$(nproc)" >"$work/googletest-build.log"
  cmake --install "$work/googletest-build" >/dev/null
  rm -rf "$work/googletest-build"
  echo "$googletest_stamp" >"$googletest/.stamp"
  echo "GoogleTest $(dpkg-query -W -f='${Version}' googletest) built for Windows into ${googletest#"$top"/}"
fi

# The pictures and icons, painted by the native build.
cmake --preset dev >/dev/null
cmake --build build -j"$(nproc)" --target pictures >/dev/null

# The game and its unit tests.
game=$work/game
cmake -S . -B "$game" --toolchain windows/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAGICBATS_WERROR=ON -DBUILD_TESTING=ON -DMAGICBATS_PAINTED_IN="$top/build" >/dev/null
cmake --build "$game" -j"$(nproc)" >"$work/game-build.log" 2>&1 || { tail -30 "$work/game-build.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$game/CMakeCache.txt")
echo "the game ${version} and its unit tests built for Windows in ${game#"$top"/}"

# What the player gets: the .exe without its debugging symbols, the pictures, the licence and a
# README with Windows' line ends, in a folder named as the zip.
name=magicbats-$version-windows-x64
stage=$work/stage
rm -rf "$stage"
mkdir -p "$stage/$name/Data"
"$triplet-strip" -o "$stage/$name/magicbats.exe" "$game/magicbats.exe"
xargs -I{} cp "$game/Data/{}" "$stage/$name/Data/" <"$game/picture-files.txt"
sed 's/$/\r/' LICENSE >"$stage/$name/LICENSE.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' windows/README.txt >"$stage/$name/README.txt"
# The same bytes from the same sources: the files in a fixed order, dated by the last commit.
stamp_date=$(date -u -d "@$(git log -1 --format=%ct 2>/dev/null || echo 0)" '+%Y-%m-%d %H:%M:%S UTC')
zip=$work/$name.zip
rm -f "$zip"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort >files.txt &&
  cmake -E tar cf "$zip" --format=zip --mtime="$stamp_date" --files-from=files.txt)
rm -f "$stage/files.txt"
echo "${zip#"$top"/}: $(du -k "$zip" | cut -f1) KB, $(cmake -E tar tf "$zip" | wc -l) files"

setup=$work/$name-setup.exe
makensis -V2 -DVERSION="$version" -DFILES="$stage/$name" -DICON="$game/magicbats.ico" \
  -DOUTFILE="$setup" windows/installer.nsi
echo "${setup#"$top"/}: $(du -k "$setup" | cut -f1) KB"
echo "Windows build done in $((SECONDS - begun)) s"
