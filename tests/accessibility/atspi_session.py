"""What the checks over the accessibility bus share: the viewer started with assistive tools
listening, its frame found on the bus, the tree of accessibles searched, real keys and clicks,
and the checks' report."""
import os
import shutil
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The boundary forms of the text calls are the ones the toolkit answers.
warnings.filterwarnings("ignore", category=DeprecationWarning)

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(what)


def part(what, checks):
    """Runs one part of a check; what goes wrong in it fails that part and the rest still run."""
    try:
        checks()
    except Exception as e:  # noqa: BLE001 - any fault of the viewer's answers is a failure here
        check(what, False, f"{type(e).__name__}: {e}")


def find(node, test, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if test(node):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), test, depth + 1)
            if found:
                return found
    except GLib.Error:
        return None
    return None


def wait_for(condition, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        # Let queued events reach the listeners.
        while GLib.MainContext.default().iteration(False):
            pass
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def click(node, dx, dy):
    at = node.get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", str(at.x + dx), str(at.y + dy), "click", "1"], check=True)
    time.sleep(0.3)


def states(node):
    return {s.value_nick for s in node.get_state_set().get_states()}


def private_copy(path):
    """A copy of path of the check's own: the viewer holds what it opens locked."""
    return shutil.copy(path, os.environ["XDG_RUNTIME_DIR"])


def start_viewer(viewer, path):
    """The viewer on path and its frame on the bus, or exit 1."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    process = subprocess.Popen([viewer, path], env=env)
    app = wait_for(lambda: find(Atspi.get_desktop(0), lambda n: n.get_role() == Atspi.Role.APPLICATION
                                and n.get_child_count() > 0
                                and "Marrowscope" in (n.get_child_at_index(0).get_name() or ""), 0), 20)
    check("the viewer is on the accessibility bus", app is not None)
    if app is None:
        process.terminate()
        sys.exit(1)
    return process, app, app.get_child_at_index(0)


def stop(process):
    process.terminate()
    process.wait(10)


def report():
    print("all held" if not failures else f"{len(failures)} failed")
    sys.exit(1 if failures else 0)
