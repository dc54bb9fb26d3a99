#!/usr/bin/env bash
# Checks that every place stating the version states debian/changelog's: the game's --version,
# the newest release of the AppStream metadata and the README.
# Usage: check-version.sh GAME_COMMAND... (the game, after an emulator for a cross build)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
game=("$@")
version=$(sed -n '1s/^magicbats (\([^)]*\)).*/\1/p' debian/changelog)
[ -n "$version" ] || { echo "FAIL: debian/changelog does not start with 'magicbats (VERSION)'" >&2; exit 1; }
status=0
check() {
  if [ "$2" = "$3" ]; then
    echo "$1: $2"
  else
    echo "FAIL: $1 says '$2', debian/changelog '$3'" >&2
    status=1
  fi
}
check "magicbats --version" "$("${game[@]}" --version)" "magicbats $version"
check "metainfo's newest release" \
  "$(grep -o -m1 '<release version="[^"]*"' data/io.github.magicbats.magicbats.metainfo.xml | cut -d'"' -f2)" \
  "$version"
check "README" "$(sed -n 's/^Version \([0-9][^ ]*[0-9]\)[ ,.].*/\1/p' README.md | head -1)" "$version"
exit $status
