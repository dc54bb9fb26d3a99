#!/usr/bin/env bash
# Builds the Debian source and binary packages in build/package/ from a clean copy of the sources,
# running the quick tests under xvfb-run (DEB_BUILD_OPTIONS=nocheck skips them). lintian then
# checks the source and every binary package and must have nothing at all to say, down to
# pedantic notes. Installs its build dependencies first; every run starts from an empty
# build/package/.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scripts/setup.sh package
version=$(dpkg-parsechangelog -S Version)
out=build/package
rm -rf "$out"
mkdir -p "$out/magicbats-$version"
git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$out/magicbats-$version"
(cd "$out/magicbats-$version" && dpkg-buildpackage -us -uc >../build.log 2>&1) || {
  tail -50 "$out/build.log" >&2
  exit 1
}
changes=$(ls "$out"/magicbats_"$version"_*.changes)
for deb in "$out"/*.deb; do echo "built $deb ($(du -h "$deb" | cut -f1))"; done
# lintian leaves scratch folders in its TMPDIR: keep them in the package folder, not in /tmp.
mkdir -p "$out/lintian-tmp"
TMPDIR=$(realpath "$out/lintian-tmp") lintian --pedantic -I -E --fail-on error,warning,info,pedantic "$changes"
echo "lintian: nothing to say about $(basename "$changes"), its source or its packages"
