# shellcheck shell=bash
# Sourced: fetch_debian_source WORK PACKAGE VERSION fetches Debian's source package PACKAGE
# (upstream VERSION) through a private apt configuration under WORK/apt, for the mirror and
# suite the machine already uses, and checks its upstream tarball against the signed .dsc; the
# tarball's path is left in $tarball. The machine's own sources, lists and caches stay as they are.
fetch_debian_source() {
  local work=$1 source_package=$2 version=$3
  local apt=$work/apt mirror suite
  # The first archive (not security) address in the one-line or deb822 sources; missing files
  # are skipped, and an empty answer is caught below.
  mirror=$(grep -hsv '^[[:space:]]*#' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources | grep -oE 'https?://[^ ]*/debian/?( |$)' | head -1 | tr -d ' ') || true
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if [ -z "$mirror" ] || [ -z "$suite" ]; then
    echo "no Debian mirror or suite found in /etc/apt" >&2
    exit 1
  fi
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/download"
  touch "$apt/status"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    >"$apt/sources.list"
  local options=(-qq -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=$apt/status"
    -o "Dir::Cache=$apt" -o "Dir::Cache::archives=$apt/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update
  # The mirror may answer 404 for the Debian tarball; only the .dsc and the upstream tarball are
  # needed, so a failure here is judged by what arrived.
  (cd "$apt/download" && apt-get "${options[@]}" source --download-only "$source_package" >/dev/null 2>&1) ||
    echo "apt-get source did not fetch everything (the build needs only the .dsc and the upstream tarball)"
  local dscs=("$apt"/download/"${source_package}"_*.dsc)
  local dsc=${dscs[0]}
  [ -f "$dsc" ] || { echo "no .dsc for $source_package came through" >&2; exit 1; }
  local dsc_version
  dsc_version=$(sed -n 's/^Version: //p' "$dsc")
  case "$dsc_version" in
    *:"$version"-*|"$version"-*) ;;
    *) echo "$source_package is $dsc_version here, this script builds $version" >&2; exit 1 ;;
  esac
  # apt checked the .dsc against the signed Sources index; the tarball is checked against the .dsc.
  local line sum size name
  line=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep -E " ${source_package}_${version}\.orig\.tar\.[a-z0-9]+$")
  read -r sum size name <<<"$line"
  tarball=$apt/download/$name
  [ -f "$tarball" ] || { echo "the upstream tarball $name did not come through" >&2; exit 1; }
  if [ "$(sha256sum "$tarball" | cut -d' ' -f1)" != "$sum" ] || [ "$(stat -c %s "$tarball")" != "$size" ]; then
    echo "$name does not match the SHA256 checksum in $(basename "$dsc")" >&2
    exit 1
  fi
  echo "$name matches the SHA256 checksum in $(basename "$dsc")"
}

# unpack_patched FOLDER PATCH... unpacks the fetched $tarball into FOLDER, made anew, and applies
# the patches to it in their order.
unpack_patched() {
  local src=$1 p
  shift
  rm -rf "$src"
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1 --no-same-owner
  for p in "$@"; do
    echo "applying $(basename "$p")"
    patch -d "$src" -p1 --forward --batch --quiet <"$p"
  done
}
