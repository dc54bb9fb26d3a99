# shellcheck shell=bash
# The opening every script shares, sourced first thing: strict mode, and the project's top folder
# (in $top) as the working directory, wherever the script was started from.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck disable=SC2034  # for the scripts that source this
top=$PWD

# What the measurements and the developer commands start with: the test set of packages, the
# developer configuration and, quietly, the given targets.
dev_build() {
  scripts/setup.sh test
  cmake --preset dev >/dev/null
  scripts/build.sh "$@" >/dev/null
}

# The tests' temporary folders inside one of the run's own ($TMPDIR), which goes however the run
# ends: a test killed at its time limit, or with the run, cannot remove its own.
run_temp_folder() {
  run_temp=$(mktemp -d -t magicbats-run-XXXXXX)
  export TMPDIR=$run_temp
  trap 'rm -rf "$run_temp"' EXIT
}

# A fresh Wine prefix for what the script starts under Wine, in a scratch folder ($scratch) that
# goes, its wineserver ended first, however the script ends. Wine is quiet, asks for neither Mono
# nor Gecko, writes no menu entries or icons, and has a HOME in the folder: nothing of the user's
# is read or written. wineboot makes the prefix when the script first starts a Wine program.
wine_scratch() {
  scratch=$(mktemp -d)
  mkdir "$scratch/home"
  export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all HOME=$scratch/home \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$scratch"' EXIT
}

# The measurements' summaries, awk functions to put before a program: med(list, fmt), the median
# of a list of numbers with their range; ratios(key), the median of key's figure in each run
# over that run's floor (the arrays ratio, of "run:figure" items, and floor, by run).
# shellcheck disable=SC2034  # for the measurements that source this
summary_functions='
  function med(list, fmt,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return sprintf(fmt " (" fmt "-" fmt ")", a[int((n + 1) / 2)], a[1], a[n])
  }
  function ratios(key,   n, a, i, p, out) {
    if (!(key in ratio)) return "1.00"
    n = split(ratio[key], a, " ")
    for (i = 1; i <= n; ++i) { split(a[i], p, ":"); out = out " " p[2] / floor[p[1]] }
    return med(out, "%.2f")
  }
'
