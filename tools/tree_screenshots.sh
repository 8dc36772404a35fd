#!/bin/bash
# The tree pane's pictures in docs/, taken as a user sees them: the viewer on an object under a
# virtual X server, the splitter dragged wider, Symbol Table and .file opened, then a filter typed.
#   xvfb-run -a -s "-screen 0 1000x700x24" tools/tree_screenshots.sh build/marrowscope-viewer tests/fixtures/sample.obj
# writes /tmp/tree-values.png and /tmp/tree-filter.png.
set -eu
export QT_QPA_PLATFORM=xcb
"$1" "$2" &
pid=$!
sleep 3
wid=$(xdotool search --sync --onlyvisible --name Marrowscope | head -1)
xdotool windowmove $wid 0 0
sleep 0.5
# The splitter bar lies just right of the tree's 200 pixels.
xdotool mousemove --window $wid 203 300 mousedown 1 mousemove --window $wid 300 300 mousemove --window $wid 520 300 mouseup 1
sleep 0.5
xdotool mousemove --window $wid 60 75 click 1
sleep 0.3
xdotool key Home Down Down KP_Add
sleep 0.3
for i in $(seq 1 16); do xdotool key Down; done
xdotool key KP_Add Down Down Down Down
sleep 0.5
import -window root -crop 800x600+0+0 /tmp/tree-values.png
xdotool mousemove --window $wid 100 30 click 1
sleep 0.3
xdotool type --delay 50 "main"
sleep 0.8
import -window root -crop 800x600+0+0 /tmp/tree-filter.png
kill $pid
