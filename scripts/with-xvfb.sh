#!/usr/bin/env bash
# Runs a command under a private virtual X display, which it starts and stops itself. The server
# picks a free display number and reports it (-displayfd), so two runs at once never share a
# display or a pointer. XVFB_SCREEN sets the screen (default 1024x768x24).
set -euo pipefail
number_file=$(mktemp)
# The game's settings (F11's choice) in a folder of the run's own: the user's are neither read
# nor written.
settings_dir=$(mktemp -d)
export XDG_CONFIG_HOME=$settings_dir
# XVFB_EXTRA_ARGS: more server options, such as "-extension MIT-SHM" (measurements only).
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp ${XVFB_EXTRA_ARGS:-} 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null || true; rm -f "$number_file"; rm -rf "$settings_dir"' EXIT
for _ in $(seq 200); do
  [ -s "$number_file" ] && break
  kill -0 $xvfb_pid 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=":$(head -1 "$number_file")"
if [ "$display" = ":" ] || ! DISPLAY=$display xdpyinfo >/dev/null 2>&1; then
  echo "Xvfb did not start a display" >&2
  exit 1
fi
DISPLAY=$display "$@"
