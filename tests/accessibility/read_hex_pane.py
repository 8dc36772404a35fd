#!/usr/bin/python3
"""What a screen reader hears of the viewer, over the accessibility bus (AT-SPI).

Run by run_check.sh inside a private D-Bus session, an accessibility bus and a virtual X
display. Starts the viewer on a fixture, finds its frame, the tree's rows and the hex pane, reads what the caret
is on, moves the caret and selects bytes with real keys, and checks that the caret and selection
events arrive and that the pane then tells the new place and bytes. Exit 0 when all holds.
"""
import os
import subprocess
import sys
import time

from atspi_session import Atspi, check, find, key, private_copy, report, start_viewer, stop, wait_for

VIEWER, FIXTURE = sys.argv[1], private_copy(sys.argv[2])

viewer, app, frame = start_viewer(VIEWER, FIXTURE)
try:
    frame = app.get_child_at_index(0)
    check("the main window has the frame role", frame.get_role() == Atspi.Role.FRAME, frame.get_role_name())
    check("the frame is named by its title", os.path.basename(FIXTURE) in frame.get_name(), frame.get_name())

    tree = find(frame, lambda n: n.get_name() == "结构树")
    check("the tree has its name", tree is not None)
    if tree is not None:
        row = find(tree, lambda n: n.get_name() == "Symbol Table")
        heard = row.get_description() if row is not None else "(no row)"
        check("a reader hears a node's label, level and state", heard == "第 1 级，已折叠", heard)

    pane = find(frame, lambda n: n.get_name() == "十六进制编辑器")
    check("the hex pane has its name", pane is not None)
    if pane is None:
        sys.exit(1)
    check("the hex pane is an editable text", pane.get_role() in (Atspi.Role.ENTRY, Atspi.Role.TEXT),
          pane.get_role_name())
    check("the hex pane has a text interface", "Text" in pane.get_interfaces(), str(pane.get_interfaces()))
    text = pane  # the accessible object answers the text calls itself
    check("its text is the bytes in hex, three characters each",
          text.get_character_count() == 3 * os.path.getsize(FIXTURE), str(text.get_character_count()))
    check("the caret starts on the first byte", text.get_caret_offset() == 0)
    check("a reader hears the first byte", text.get_text(0, 2) == "64", text.get_text(0, 2))

    events = []
    listener = Atspi.EventListener.new(lambda e: events.append(e.type))
    listener.register("object:text-caret-moved")
    listener.register("object:text-selection-changed")

    # Give the pane the focus with a click on its first byte, then move with the keys.
    x, y = pane.get_extents(Atspi.CoordType.SCREEN).x, pane.get_extents(Atspi.CoordType.SCREEN).y
    subprocess.run(["xdotool", "mousemove", str(x + 66), str(y + 5), "click", "1"], check=True)
    time.sleep(0.3)
    key("Down", "Right", "Right")  # byte 0x11
    moved = wait_for(lambda: text.get_caret_offset() == 3 * 0x11)
    check("the caret offset follows the keys", moved is not None, str(text.get_caret_offset()))
    check("caret moves are announced", "object:text-caret-moved" in events, str(events))
    # Readers ask for the word at the caret (the toolkit answers the boundary form of the call).
    word = text.get_text_at_offset(text.get_caret_offset(), Atspi.TextBoundaryType.WORD_START)
    check("a reader hears the byte under the caret", word.content.strip() == "00", repr(word.content))
    description = pane.get_description()
    check("the pane tells the offset and the structure there",
          description == "偏移 0x11，字节 00：COFF Header › WORD SizeOfOptionalHeader，值 0", description)

    key("shift+Right", "shift+Right")  # bytes 0x11 and 0x12
    selected = wait_for(lambda: text.get_n_selections() == 1)
    check("the selection is exposed", selected is not None)
    if selected:
        r = text.get_selection(0)
        with open(FIXTURE, "rb") as f:
            expected = " ".join(f"{b:02X}" for b in f.read()[0x11:0x13])
        check("the selected bytes read as hex", text.get_text(r.start_offset, r.end_offset).strip() == expected,
              repr(text.get_text(r.start_offset, r.end_offset)))
    check("selection changes are announced", "object:text-selection-changed" in events, str(events))
finally:
    stop(viewer)
report()
