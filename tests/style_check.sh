#!/usr/bin/env bash
# The source tree's style, checked as it is now, new files included:
#   style_check.sh format SOURCE_DIR CLANG_FORMAT   every C++ file laid out as .clang-format says
#   style_check.sh scripts SOURCE_DIR SHELLCHECK    every shell script clean under shellcheck
# Build folders (build*, the package build's obj-*) and Git's own are left out.
set -euo pipefail
what=$1 top=$2 tool=$3
cd "$top"

# The files under the top folder whose names match the find expression given.
sources() {
  find . \( -path './build*' -o -path './obj-*' -o -path ./.git \) -prune -o -type f \( "$@" \) -print |
    sed 's|^\./||' | sort
}

case "$what" in
  format)
    mapfile -t files < <(sources -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp')
    [ ${#files[@]} -gt 0 ] || { echo "no C++ files under $top" >&2; exit 1; }
    status=0
    "$tool" --dry-run -Werror "${files[@]}" || status=$?
    [ $status -eq 0 ] || echo "FAIL: the files above differ from .clang-format (clang-format -i FILE lays them out)" >&2
    echo "$(basename "$tool"): ${#files[@]} C++ files checked"
    exit $status
    ;;
  scripts)
    # The shell scripts: those of scripts/ and tests/, the package's tests, and CI's command.
    mapfile -t files < <(sources -path './scripts/*.sh' -o -path './tests/*.sh' -o -path './.ci/run' -o \
      -path './debian/tests/*')
    scripts=()
    for f in "${files[@]}"; do
      if [[ $f == *.sh ]] || [ "$(head -c 2 "$f")" = "#!" ]; then scripts+=("$f"); fi
    done
    [ ${#scripts[@]} -gt 0 ] || { echo "no shell scripts under $top" >&2; exit 1; }
    # -x follows the files they source (.shellcheckrc says where to look).
    "$tool" -x "${scripts[@]}" || { echo "FAIL: shellcheck has the findings above" >&2; exit 1; }
    echo "$(basename "$tool"): ${#scripts[@]} shell scripts checked"
    ;;
  *)
    echo "usage: $0 format|scripts SOURCE_DIR TOOL" >&2
    exit 2
    ;;
esac
