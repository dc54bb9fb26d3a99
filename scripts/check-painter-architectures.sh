#!/usr/bin/env bash
# Shows that the painter paints the same bytes everywhere: builds it with Debian's cross
# compilers for arm64, armhf, i386, ppc64el and s390x (contraction allowed) and runs each under
# qemu-user; natively with fused multiply-add and contraction allowed, and at -O0 and -O3. Every
# picture and icon each build paints is compared with the native -O2 build's (cmp).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
scripts/setup.sh painter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

sources=(painter/*.cpp)
common=(-std=c++20 -Wall -Wextra -Werror -Ipainter -Isrc)
fma_runner=()
# Without fused multiply-add in the processor, qemu's x86-64 runs that build.
grep -qw fma /proc/cpuinfo || fma_runner=(qemu-x86_64-static -cpu max)

# name | compiler | flags | runner (empty: native)
variants=(
  "native|g++|-O2|"
  "native-O0|g++|-O0|"
  "native-O3|g++|-O3|"
  "native-fma|g++|-O2 -mfma -ffp-contract=fast|${fma_runner[*]}"
  "arm64|aarch64-linux-gnu-g++|-O2 -ffp-contract=fast|qemu-aarch64-static -L /usr/aarch64-linux-gnu"
  "armhf|arm-linux-gnueabihf-g++|-O2 -ffp-contract=fast|qemu-arm-static -L /usr/arm-linux-gnueabihf"
  "i386|i686-linux-gnu-g++|-O2 -ffp-contract=fast|qemu-i386-static -L /usr/i686-linux-gnu"
  "ppc64el|powerpc64le-linux-gnu-g++|-O2 -ffp-contract=fast|qemu-ppc64le-static -L /usr/powerpc64le-linux-gnu"
  "s390x|s390x-linux-gnu-g++|-O2 -ffp-contract=fast|qemu-s390x-static -L /usr/s390x-linux-gnu"
)

# Builds and runs one variant into $work/NAME; its timings go to $work/NAME.took.
paint() {
  local name=$1 compiler=$2 flags=$3 runner=$4 start built
  mkdir -p "$work/$name"
  start=$(date +%s)
  # shellcheck disable=SC2086 # the flags and the runner are word lists
  $compiler "${common[@]}" $flags "${sources[@]}" -o "$work/$name/paint_pictures"
  built=$(date +%s)
  # shellcheck disable=SC2086
  $runner "$work/$name/paint_pictures" "$work/$name/Data" "$work/$name/icons"
  echo "built in $((built - start)) s, painted in $(($(date +%s) - built)) s" >"$work/$name.took"
}

# One build or run a core at a time.
jobs=$(nproc)
pids=()
for v in "${variants[@]}"; do
  IFS='|' read -r name compiler flags runner <<<"$v"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  paint "$name" "$compiler" "$flags" "$runner" >"$work/$name.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  IFS='|' read -r name _ <<<"${variants[$i]}"
  wait "${pids[$i]}" || { echo "FAIL: $name did not build or paint:" >&2; cat "$work/$name.log" >&2; failed=1; }
done
[ $failed -eq 0 ] || exit 1

reference=$work/native
files=$(cd "$reference" && find Data icons -type f | sort)
count=$(wc -l <<<"$files")
[ "$count" -gt 0 ] || { echo "FAIL: the native build painted nothing" >&2; exit 1; }
for v in "${variants[@]}"; do
  IFS='|' read -r name compiler flags runner <<<"$v"
  [ "$name" = native ] && continue
  differing=()
  [ "$(cd "$work/$name" && find Data icons -type f | sort)" = "$files" ] ||
    differing+=("(another set of files)")
  while read -r f; do
    cmp -s "$reference/$f" "$work/$name/$f" || differing+=("$f")
  done <<<"$files"
  how="$compiler $flags${runner:+, under ${runner%% *}}"
  if [ ${#differing[@]} -eq 0 ]; then
    printf '%-10s %s: all %d files identical to native -O2 (%s)\n' "$name" "$how" "$count" "$(cat "$work/$name.took")"
  else
    printf 'FAIL: %-10s %s: %d of %d files differ from native -O2: %s\n' "$name" "$how" "${#differing[@]}" "$count" "${differing[*]}" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "the painter paints the same bytes on every architecture and build"
exit $failed
