#!/usr/bin/python3
"""What a screen reader hears of a library's structure tree, over the accessibility bus (AT-SPI);
run by run_check.sh with the viewer and msvc.lib (sample.obj its first member).

The rows of a member's own tree are heard as the same rows of the object opened alone, two
levels further in (below "Members" and the member): their states, places among their siblings,
parent nodes and actions; the node the hex caret is in, inside a member, is the active row.
Exit 0 when all holds.
"""
import subprocess
import sys

from atspi_session import Atspi, check, find, key, part, private_copy, report, start_viewer, states, stop, wait_for

VIEWER, FIXTURE = sys.argv[1], private_copy(sys.argv[2])


def items(tree):
    return [c for c in (tree.get_child_at_index(i) for i in range(tree.get_child_count()))
            if c.get_role() == Atspi.Role.TREE_ITEM]


def item(tree, name):
    return next((n for n in items(tree) if n.get_name() == name), None)


def heard(node):
    a, s = node.get_attributes(), states(node)
    said = [node.get_role_name(), f"level {a.get('level')}"]
    if "expandable" in s:
        said.append("expanded" if "expanded" in s else "collapsed")
    said.append(f"{a.get('posinset')} of {a.get('setsize')}")
    return ", ".join(said)


def parent_name(node):
    for r in node.get_relation_set():
        if r.get_relation_type() == Atspi.RelationType.NODE_CHILD_OF:
            return r.get_target(0).get_name()
    return None


def actions(node):
    return [node.get_action_name(i) for i in range(node.get_n_actions())]


def expand(tree, name):
    """Opens the row by its action, as a reader's user does, and waits for it to be open."""
    node = item(tree, name)
    node.do_action(actions(node).index("expand"))
    return wait_for(lambda: item(tree, name) is not None and "expanded" in states(item(tree, name)))


viewer, app, frame = start_viewer(VIEWER, FIXTURE)
try:
    tree = find(frame, lambda n: n.get_name() == "结构树")
    check("the structure tree is a tree", tree is not None and tree.get_role() == Atspi.Role.TREE)
    if tree is None:
        sys.exit(1)

    def rows():
        tops = [n.get_name() for n in items(tree)]
        check("the archive's rows come first", tops[:4] == ["Archive Signature", "First Linker Member",
                                                           "Longnames Member", "Members"], str(tops))
        check("Members is heard as a closed node",
              heard(item(tree, "Members")) == f"tree item, level 1, collapsed, 4 of {len(tops)}",
              heard(item(tree, "Members")))
        check("Members opens", expand(tree, "Members") is not None)
        member = item(tree, "sample.obj")
        check("a member is heard in its place", member is not None
              and heard(member) == "tree item, level 2, collapsed, 1 of 4" and parent_name(member) == "Members",
              heard(member) if member else "(none)")
        check("a member opens", expand(tree, "sample.obj") is not None)
        shown = [n.get_name() for n in items(tree)]
        at = shown.index("sample.obj")
        check("its header, then the object's own tree", shown[at + 1:at + 7] == [
            "Member Header", "COFF Header", "Section Table", "Symbol Table", "Section Data", "String Table"],
              str(shown[at + 1:at + 7]))
        sections = item(tree, "Section Table")
        check("a top of the object's tree is heard as one of the member's rows",
              heard(sections) == "tree item, level 3, collapsed, 3 of 6" and parent_name(sections) == "sample.obj"
              and actions(sections) == ["expand", "select"], f"{heard(sections)}, {actions(sections)}")
        check("its rows open", expand(tree, "Section Table") is not None)
        third = items(tree)[[n.get_name() for n in items(tree)].index("Section Table") + 3]
        # Alone, sample.obj's third section is heard "tree item, level 2, collapsed, 3 of 8".
        check("a row inside the member is heard as alone, two levels in",
              heard(third) == "tree item, level 4, collapsed, 3 of 8" and parent_name(third) == "Section Table",
              f"{third.get_name()}: {heard(third)}, below {parent_name(third)}")

    def mark():
        # The caret put on sample.obj's SizeOfOptionalHeader (its data starts at 0x300).
        key("ctrl+g")
        box = wait_for(lambda: find(app, lambda n: n.get_role() == Atspi.Role.DIALOG, 0))
        check("转到偏移 opens", box is not None)
        subprocess.run(["xdotool", "type", "--delay", "20", "0x310"], check=True)
        key("Return")
        marked = wait_for(lambda: [n for n in items(tree) if "active" in states(n)])
        names = [n.get_name() for n in marked or []]
        check("the caret's node inside the member is the one active row", names == ["WORD SizeOfOptionalHeader"],
              str(names))
        if marked:
            check("it is heard in its place in the member's tree",
                  heard(marked[0]) == "tree item, level 4, 6 of 7" and parent_name(marked[0]) == "COFF Header",
                  heard(marked[0]))
            check("it is told as the current location", marked[0].get_attributes().get("current") == "location")

    part("the rows of a member", rows)
    part("the caret's mark in a member", mark)
finally:
    stop(viewer)
report()
