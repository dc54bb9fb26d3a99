#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the sources in build/package/, running its quick
# tests under xvfb-run (DEB_BUILD_OPTIONS=nocheck skips them), and checks it with lintian, which
# must report no error and no warning. Installs its build dependencies first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
version=$(dpkg-parsechangelog -S Version)
out=build/package
rm -rf "$out"
mkdir -p "$out/magicbats-$version"
git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$out/magicbats-$version"
(cd "$out/magicbats-$version" && dpkg-buildpackage -us -uc -b >../build.log 2>&1) || {
  tail -50 "$out/build.log" >&2
  exit 1
}
deb=$(ls "$out"/magicbats_"$version"_*.deb)
echo "built $deb ($(du -h "$deb" | cut -f1))"
lintian --info --display-info --fail-on error,warning "$deb"
echo "lintian: no error and no warning"
