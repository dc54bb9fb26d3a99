#!/usr/bin/env bash
# Builds the Debian source and binary packages in build/package/ from a clean copy of the sources,
# running the quick tests under xvfb-run (DEB_BUILD_OPTIONS=nocheck skips them). lintian then
# checks the source and every binary package and must have nothing at all to say, down to
# pedantic and experimental tags. Installs its build dependencies first; every run starts from
# an empty build/package/.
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
# Every tag it prints fails, whatever its kind: --fail-on leaves out the experimental ones (X:)
# and the classifications (C:), so what it says is judged, not only its status. A tag that is
# right for this package goes, with the reason, into debian/source/lintian-overrides.
status=0
tags=$(TMPDIR=$(realpath "$out/lintian-tmp") lintian --pedantic -I -E \
  --fail-on error,warning,info,pedantic "$changes") || status=$?
if [ -n "$tags" ] || [ $status -ne 0 ]; then
  [ -z "$tags" ] || printf '%s\n' "$tags"
  echo "lintian: $(grep -c . <<<"$tags") tags about $(basename "$changes") (status $status): any fails" >&2
  exit 1
fi
echo "lintian: nothing to say about $(basename "$changes"), its source or its packages"
