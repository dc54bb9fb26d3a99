#!/usr/bin/env bash
# Runs the package's autopkgtest (debian/tests) with autopkgtest's null runner, on the source and
# binary packages scripts/package.sh built: they are installed on this machine itself, so it runs
# as root, as CI does. The log is kept in build/package/autopkgtest/. Arguments go to autopkgtest
# itself: --test-name installed-game runs that test alone.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: the null runner installs the packages on this machine: run it as root" >&2
  exit 1
fi
scripts/setup.sh package
changes=$(ls build/package/magicbats_*.changes 2>/dev/null) || {
  echo "$0: no packages in build/package/: run scripts/package.sh first" >&2
  exit 1
}
rm -rf build/package/autopkgtest
autopkgtest --output-dir build/package/autopkgtest "$@" "$changes" -- null
