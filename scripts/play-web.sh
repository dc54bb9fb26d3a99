#!/usr/bin/env bash
# One command to play in a web browser: installs what is missing, builds the page
# (scripts/build-web.sh), serves build/web on 127.0.0.1 only, prints the address and opens it in
# the desktop's browser where one is installed. Ctrl-C stops the server.
#
#   play-web.sh [PORT]   the port to serve on; a free one when none is given
source "$(dirname "$0")/lib.sh"
port=${1:-0}

if ! scripts/build-web.sh >build/play-web-build.log 2>&1; then
  cat build/play-web-build.log >&2
  exit 1
fi

log=$(mktemp)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
/usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory build/web "$port" >"$log" 2>&1 &
server=$!
# The server says which port it took; its first line, within a few seconds.
for _ in $(seq 100); do
  address=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/' "$log" | head -1) && [ -n "$address" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.05
done
[ -n "${address:-}" ] || { echo "the server did not start:" >&2; cat "$log" >&2; exit 1; }
echo "Magic Bats is at $address (Ctrl-C stops the server)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  for browser in xdg-open x-www-browser chromium firefox; do
    if command -v "$browser" >/dev/null; then
      "$browser" "$address" >/dev/null 2>&1 &
      break
    fi
  done
fi
wait "$server"
