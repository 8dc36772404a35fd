#!/bin/bash
# The README's picture, taken as a user sees the window: the viewer on an object under a virtual
# X server, the splitter dragged as wide as the hex pane allows, Section Table > .text picked and
# opened, and the pointer resting on a byte of it for its tooltip.
#   xvfb-run -a -s "-screen 0 1000x700x24" tools/readme_screenshot.sh build/marrowscope-viewer tests/fixtures/sample.obj docs/screenshot.png
set -eu
export QT_QPA_PLATFORM=xcb
"$1" "$2" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid=$(xdotool search --sync --onlyvisible --name Marrowscope | head -1)
xdotool windowmove $wid 0 0
sleep 1
# The splitter bar lies just right of the tree's 200 pixels; the hex pane needs the rest.
xdotool mousemove --window $wid 203 300 mousedown 1 mousemove --window $wid 240 300 mousemove --window $wid 262 300 mouseup 1
sleep 0.4
xdotool mousemove --window $wid 10 85 click 1   # opens Section Table
sleep 0.3
xdotool mousemove --window $wid 60 100 click 1  # picks .text
sleep 0.3
xdotool mousemove --window $wid 30 100 click 1  # opens it
sleep 0.3
# Rests on byte 0x24, .text's SizeOfRawData.
xdotool mousemove --window $wid 415 54 sleep 0.3 mousemove --window $wid 417 55
sleep 1.5
eval "$(xdotool getwindowgeometry --shell $wid)"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$3"
