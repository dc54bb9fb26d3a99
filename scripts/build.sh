#!/usr/bin/env bash
# Builds into build/: the given targets, or everything. Configures with the game-only preset when
# there is no usable configuration yet (none, or one that failed half-way); the test command
# configures with the developer preset itself.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[ -f build/Makefile ] || cmake --preset default >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
