#!/usr/bin/env bash
# Measures the game's cost under a virtual display, for every one of its threads (main first,
# then in creation order; the library's timer thread is the fourth) and all of them together, and
# for the X server: CPU (percent of one core) and wake-ups a second (voluntary and involuntary
# context switches), over SAMPLE_SECONDS (10) of wall time, in the idle menu, the menu with the
# pointer moving, a game idle and a game with fire held; and the same for the floor
# (bench/cpu_floor.cpp, the library's plain window), so that every figure is also a ratio to it,
# game and X server together.
#
#   scripts/measure-cpu.sh [BUILD_DIR...]    the game of each build folder (default: build),
#                                            alternating in every run, RUNS (5) runs
#   PIN=0,1 scripts/measure-cpu.sh           everything pinned to those cores with taskset
#   XVFB_EXTRA_ARGS="-extension MIT-SHM"     the X server without shared memory
#
# A measurement, not a test: medians and ranges of the runs; compare figures of one run.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
dev_build magicbats cpu_floor
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/magicbats" ] || { echo "no game at $b/magicbats" >&2; exit 2; }
done
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
results=$(mktemp)
trap 'rm -f "$results"' EXIT
RESULTS=$results RUNS=${RUNS:-5} SAMPLE_SECONDS=${SAMPLE_SECONDS:-10} FLOOR=$PWD/build/cpu_floor \
  "${pin[@]}" scripts/with-xvfb.sh bash -s "${builds[@]}" <<'SCRIPT'
set -euo pipefail
hz=$(getconf CLK_TCK)
server=$(pgrep -P "$PPID" -x Xvfb | head -1)
# One line per thread: its id, CPU ticks and context switches so far.
thread_counts() {
  local t cpu switches
  for t in /proc/"$1"/task/*; do
    cpu=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$t/stat" 2>/dev/null) || continue
    switches=$(awk '/_ctxt_switches/ { s += $2 } END { print s }' "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $cpu $switches"
  done
}
# Per second of the sample, "cpu wakeups" of each thread that ran in it, in the order of their ids
# (creation order: main first), after the count of threads; a thread started in the sample counts
# from zero.
per_second() {
  awk -v hz="$hz" -v s="$SAMPLE_SECONDS" '
    FNR == NR { cpu[$1] = $2; switches[$1] = $3; next }
    { ids[++n] = $1; dcpu[$1] = $2 - cpu[$1]; dswitches[$1] = $3 - switches[$1] }
    END {
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (ids[j] + 0 < ids[i] + 0) { t = ids[i]; ids[i] = ids[j]; ids[j] = t }
      line = n; for (i = 1; i <= n; ++i) line = line sprintf(" %.2f %.1f", dcpu[ids[i]] * 100 / hz / s, dswitches[ids[i]] / s)
      print line
    }' "$1" "$2"
}
# A per_second line's threads added up: "cpu wakeups".
summed() { awk '{ for (i = 2; i < NF; i += 2) { c += $i; w += $(i + 1) } printf "%.2f %.1f\n", c, w }'; }
# The X server, all its threads together, then the game's thread count and each of its threads:
# "cpu wakeups", per second of the sample.
sample() {
  local counts
  counts=$(mktemp -d)
  thread_counts "$server" >"$counts/x-before"; thread_counts "$1" >"$counts/game-before"
  sleep "$SAMPLE_SECONDS"
  thread_counts "$server" >"$counts/x-after"; thread_counts "$1" >"$counts/game-after"
  echo "$(per_second "$counts"/x-{before,after} | summed) $(per_second "$counts"/game-{before,after})"
  rm -rf "$counts"
}
window_of() { timeout 10 xdotool search --sync --name "^$1\$" | head -1; }
# A pointer sweeping to and fro beside the buttons, 50 moves a second, for the whole sample.
sweep() {
  local moves=() n
  for n in $(seq $((SAMPLE_SECONDS * 50 + 100))); do
    moves+=(mousemove --window "$1" $((600 + n % 40)) $((400 + n % 40)) sleep 0.02)
  done
  xdotool "${moves[@]}" &
  sweeper=$!
}
# A build folder is named by its checkout: .../NAME/build reads NAME.
name_of() { basename "$(cd "$1/.." && pwd)"; }
measure_game() {
  local folder=$1 run=$2 label w
  label=$(name_of "$folder")
  (cd "$folder" && exec ./magicbats 2>/dev/null) & pid=$!
  w=$(window_of "Magic Bats")
  xdotool mousemove --window "$w" 600 400; sleep 2
  echo "$label menu $run $(sample $pid)" >>"$RESULTS"
  sweep "$w"; sleep 1
  echo "$label menu-moving $run $(sample $pid)" >>"$RESULTS"
  kill "$sweeper" 2>/dev/null || true; wait "$sweeper" 2>/dev/null || true
  xdotool mousemove --window "$w" 385 115 click 1
  xdotool mousemove --window "$w" 300 300; sleep 2
  echo "$label game-idle $run $(sample $pid)" >>"$RESULTS"
  xdotool mousedown 1; sleep 2
  echo "$label game-fire $run $(sample $pid)" >>"$RESULTS"
  xdotool mouseup 1
  kill $pid; wait $pid 2>/dev/null || true
}
measure_floor() {
  "$FLOOR" & pid=$!
  window_of "CPU floor" >/dev/null; sleep 2
  echo "floor floor $1 $(sample $pid)" >>"$RESULTS"
  kill $pid; wait $pid 2>/dev/null || true
}
for run in $(seq "$RUNS"); do
  # Alternate the order, so that no build always runs first.
  order=("$@")
  if [ $((run % 2)) -eq 0 ]; then
    order=(); for ((i = $#; i >= 1; --i)); do order+=("${!i}"); done
  fi
  measure_floor "$run"
  for folder in "${order[@]}"; do measure_game "$folder" "$run"; done
done
SCRIPT
echo "percent of one core and wake-ups a second over ${SAMPLE_SECONDS:-10} s; median (min-max) of ${RUNS:-5} runs${PIN:+, pinned to cores $PIN}${XVFB_EXTRA_ARGS:+, Xvfb $XVFB_EXTRA_ARGS}"
# A result line: label scenario run, the X server's CPU and wake-ups, the game's thread count,
# then CPU and wake-ups of each of its threads.
awk "$summary_functions"'
  { key = $1 " " $2
    col[key, "x"] = col[key, "x"] " " $4; col[key, "xwakes"] = col[key, "xwakes"] " " $5
    game = 0; wakes = $5
    for (t = 1; t <= $6; ++t) {
      cpu = $(5 + 2 * t); w = $(6 + 2 * t); game += cpu; wakes += w
      col[key, t] = col[key, t] " " cpu; col[key, t, "w"] = col[key, t, "w"] " " w
    }
    if ($6 > threads[key]) threads[key] = $6
    if ($6 > most) most = $6
    col[key, "gamewakes"] = col[key, "gamewakes"] " " (wakes - $5)
    all = game + $4
    col[key, "game"] = col[key, "game"] " " game; col[key, "all"] = col[key, "all"] " " all
    col[key, "wakes"] = col[key, "wakes"] " " wakes
    if ($1 == "floor") floor[$3] = all; else ratio[key] = ratio[key] " " $3 ":" all
    if (!(key in seen)) { seen[key] = 1; keys[++nkeys] = key } }
  function median_of(list, fmt,   m) { split(med(list, fmt), m, " "); return m[1] }
  END {
    printf "%-24s %-17s %-17s %-17s %-19s %-17s %-17s\n", "", "game CPU", "X CPU", "game + X CPU", "game + X / floor", "X wake-ups", "wake-ups, both"
    for (k = 1; k <= nkeys; ++k) { key = keys[k]
      printf "%-24s %-17s %-17s %-17s %-19s %-17s %-17s\n", key, med(col[key, "game"], "%.2f"), med(col[key, "x"], "%.2f"),
        med(col[key, "all"], "%.2f"), ratios(key), med(col[key, "xwakes"], "%.0f"), med(col[key, "wakes"], "%.0f") }
    printf "\nper thread in creation order, and all of the game'"'"'s, CPU %% and wake-ups a second (medians)\n%-24s", ""
    for (t = 1; t <= most; ++t) printf " %-13s", t == 1 ? "main" : "thread " t
    printf " %-13s\n", "all threads"
    for (k = 1; k <= nkeys; ++k) { key = keys[k]; line = sprintf("%-24s", key)
      for (t = 1; t <= most; ++t)
        line = line sprintf(" %-13s", t > threads[key] ? "-" : median_of(col[key, t], "%.2f") " / " median_of(col[key, t, "w"], "%.0f"))
      print line sprintf(" %-13s", median_of(col[key, "game"], "%.2f") " / " median_of(col[key, "gamewakes"], "%.0f")) }
  }' "$results"
