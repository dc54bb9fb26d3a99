#!/usr/bin/env bash
# Measures what the Windows game costs under Wine next to the native game, on one private
# virtual display: CPU (percent of one core) of the game's process (all its threads), of the
# wineserver and of the X server, over SAMPLE_SECONDS (10) of wall time, in the idle menu and in
# a game with fire held (the script sees the click on Start take the menu away); RUNS (3) runs,
# the two games alternating. Prints each sample and the medians. PIN=0,1 pins everything to
# those cores.
#
# A measurement, not a test. Run scripts/build-windows.sh first.
source "$(dirname "$0")/lib.sh"
if [ ! -x build/magicbats ] || [ ! -d build/windows/stage ]; then
  echo "build the game and scripts/build-windows.sh first" >&2
  exit 2
fi
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
wine_scratch
releases=("$top"/build/windows/stage/magicbats-*-windows-x64)
release=${releases[0]}
SCRATCH=$scratch RELEASE=$release NATIVE=$top/build RUNS=${RUNS:-3} SAMPLE_SECONDS=${SAMPLE_SECONDS:-10} \
  "${pin[@]}" scripts/with-xvfb.sh bash <<'SCRIPT'
set -euo pipefail
hz=$(getconf CLK_TCK)
server=$(pgrep -P "$PPID" -x Xvfb | head -1)
wineboot -i >/dev/null 2>&1
wineserver -w
# The prefix's wineserver runs in a folder named after the prefix's device and inode.
wine_server() {
  local want
  want=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$want" ] && { echo "$p"; return; }
  done
}
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# The process's CPU with all its threads, and the others', in percent of a core over the sample.
sample() {
  local pids=("$@") before=() after=() n
  for p in "${pids[@]}"; do before+=("$(ticks "$p")"); done
  sleep "$SAMPLE_SECONDS"
  for p in "${pids[@]}"; do after+=("$(ticks "$p")"); done
  for n in "${!pids[@]}"; do
    printf '%.1f ' "$(echo "(${after[$n]} - ${before[$n]}) * 100 / $hz / $SAMPLE_SECONDS" | bc -l)"
  done
}
window_of() {
  local end=$((SECONDS + 30)) w
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}
# Whether the window shows the menu's Start button, plain or lit.
start_shown() {
  local picture
  for picture in start1 start2; do
    [ "$(timeout 10 import -window "$1" -crop "$(identify -format '%wx%h' "$NATIVE/Data/$picture.bmp")+300+100" \
      +repage bmp:- 2>/dev/null | compare -metric AE - "$NATIVE/Data/$picture.bmp" null: 2>&1)" = 0 ] && return 0
  done
  return 1
}
measure() {
  local kind=$1 run=$2 pid w others
  if [ "$kind" = native ]; then
    (cd "$NATIVE" && exec ./magicbats 2>/dev/null) & pid=$!
  else
    (cd "$RELEASE" && exec wine ./magicbats.exe 2>/dev/null) & pid=$!
  fi
  w=$(window_of "Magic Bats")
  xdotool mousemove --window "$w" 600 400; sleep 2
  if [ "$kind" = native ]; then
    others=("$server")
  else
    others=("$(wine_server)" "$server")
    [ -n "${others[0]}" ] || { echo "no wineserver of the prefix found" >&2; exit 1; }
  fi
  echo "$kind menu $run $(sample "$pid" "${others[@]}")"
  xdotool mousemove --window "$w" 385 115 click 1
  # A sample of the menu taken for a game's would say nothing: the Start button must have gone.
  local end=$((SECONDS + 10))
  while start_shown "$w"; do
    [ $SECONDS -lt $end ] || { echo "$kind: the click on Start started no game" >&2; exit 1; }
    sleep 0.1
  done
  xdotool mousemove --window "$w" 300 300; sleep 1
  xdotool mousedown 1; sleep 1
  echo "$kind fire $run $(sample "$pid" "${others[@]}")"
  xdotool mouseup 1
  kill "$pid"; wait "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
}
results=$SCRATCH/results
for run in $(seq "$RUNS"); do
  for kind in native wine; do measure "$kind" "$run" | tee -a "$results"; done
done
echo
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "medians, percent of one core (native: game, X server; wine: .exe, wineserver, X server):"
for kind in native wine; do
  for case in menu fire; do
    rows=$(awk -v k="$kind" -v c="$case" '$1 == k && $2 == c' "$results")
    columns=$(head -1 <<<"$rows" | awk '{ print NF }')
    line=""
    for i in $(seq 4 "$columns"); do line+=" $(awk -v i="$i" '{ print $i }' <<<"$rows" | median)"; done
    together=$(awk '{ t = 0; for (i = 4; i <= NF; ++i) t += $i; print t }' <<<"$rows" | median)
    echo "  $kind $case:$line, together $together"
  done
done
SCRIPT
