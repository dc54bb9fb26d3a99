# The opening every script shares, sourced first thing: strict mode, and the project's top folder
# (in $top) as the working directory, wherever the script was started from.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
top=$PWD

# What the measurements and the developer commands start with: the test set of packages, the
# developer configuration and, quietly, the given targets.
dev_build() {
  scripts/setup.sh test
  cmake --preset dev >/dev/null
  scripts/build.sh "$@" >/dev/null
}
