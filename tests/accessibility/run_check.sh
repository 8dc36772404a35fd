#!/bin/bash
# Runs read_hex_pane.py against the viewer inside a private D-Bus session with its own
# accessibility bus and a virtual X display. Usage: run_check.sh VIEWER FIXTURE
# Exits 77 (skipped) when the tools for it are not installed.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
for tool in xvfb-run dbus-run-session xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$launcher" ] || { echo "skipped: at-spi2-core is missing"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "skipped: the AT-SPI Python bindings are missing"; exit 77; }
unset QT_QPA_PLATFORM
export NO_AT_BRIDGE=0 XDG_RUNTIME_DIR="$(mktemp -d)"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# The viewer holds what it opens locked: it gets a copy of its own.
cp "$2" "$XDG_RUNTIME_DIR/" && set -- "$1" "$XDG_RUNTIME_DIR/$(basename "$2")"
exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash -c '
  "'"$launcher"'" --launch-immediately &
  bus=$!
  trap "kill $bus 2>/dev/null" EXIT
  /usr/bin/python3 "'"$here"'/read_hex_pane.py" "$0" "$1"
' "$1" "$2"
