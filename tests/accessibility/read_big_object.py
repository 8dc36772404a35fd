#!/usr/bin/python3
"""A screen reader on a big object, over the accessibility bus (AT-SPI); run by run_check.sh.

The object (a million symbols, 32 MB) is assembled here by llvm-mc. However much of the hex
pane's text a reader asks for, the answer is a bounded stretch around the caret, given at once,
and the viewer stays on the bus. Exit 0 when all holds.
"""
import os
import subprocess
import sys
import time

from atspi_session import check, click, find, key, report, start_viewer, stop, wait_for

VIEWER, LLVM_MC = sys.argv[1], sys.argv[2]
here = os.environ["XDG_RUNTIME_DIR"]
source, big = os.path.join(here, "symbols.s"), os.path.join(here, "symbols.obj")
with open(source, "w") as f:
    f.write(".text\n" + "".join(f"symbol_{i}:\n.byte 0\n" for i in range(1000000)))
subprocess.run([LLVM_MC, "-filetype=obj", "-triple=x86_64-pc-windows-msvc", source, "-o", big], check=True)
size = os.path.getsize(big)


def timed(call):
    start = time.monotonic()
    value = call()
    return value, time.monotonic() - start


viewer, app, frame = start_viewer(VIEWER, big)
try:
    pane = wait_for(lambda: find(frame, lambda n: n.get_name() == "十六进制编辑器"))
    check("the hex pane is there", pane is not None)
    if pane is None:
        sys.exit(1)
    for where, keys in (("at the start", []), ("at the end", ["ctrl+End"])):
        if keys:
            click(pane, 66, 5)
            key(*keys)
            wait_for(lambda: pane.get_description().startswith(f"偏移 0x{size:X}"))
        count, took = timed(pane.get_character_count)
        check(f"{where}, the text is a bounded stretch", 0 < count <= 3 * 32768, f"{count} characters in {took:.3f} s")
        text, took = timed(lambda: pane.get_text(0, -1))
        check(f"{where}, all of it is given at once", len(text) == count and took < 1.0,
              f"{len(text)} characters in {took:.3f} s")
        caret = pane.get_caret_offset()
        check(f"{where}, the caret is in it", 0 <= caret <= count, f"{caret} of {count}")
        with open(big, "rb") as f:
            offset = 0 if not keys else size - count // 3
            f.seek(offset)
            expected = "".join(f"{b:02X} " for b in f.read(count // 3))
        check(f"{where}, it reads the bytes there", text == expected, repr(text[:12]))
    description = pane.get_description()
    check("the pane still tells the offset", description.startswith(f"偏移 0x{size:X}"), description)
    check("the viewer is still on the bus", "symbols.obj" in (frame.get_name() or ""), frame.get_name())
finally:
    stop(viewer)
report()
