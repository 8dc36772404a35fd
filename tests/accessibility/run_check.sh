#!/bin/bash
# Runs a check over the accessibility bus (a script of this folder) inside a private D-Bus session
# with its own accessibility bus and a virtual X display; the script gets the rest of the
# arguments and a private folder in XDG_RUNTIME_DIR. Usage: run_check.sh SCRIPT ARG...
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
script="$here/$1"
shift
xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash -c '
  "'"$launcher"'" --launch-immediately &
  bus=$!
  trap "kill $bus 2>/dev/null" EXIT
  /usr/bin/python3 "$@"
' bash "$script" "$@"
