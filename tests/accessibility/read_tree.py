#!/usr/bin/python3
"""What a screen reader hears of the structure tree and of the 转到偏移 and 查找 boxes, over the
accessibility bus (AT-SPI); run by run_check.sh.

The tree is a tree of tree items, each with the states, level, place among its siblings and parent
node a reader announces ("tree item, level 2, expanded, 3 of 8"), actions that open and close it
and a Selection that picks; the node the hex caret is in is told apart; the boxes' fields are
named by their labels. Exit 0 when all holds.
"""
import sys

from atspi_session import (Atspi, check, click, find, key, part, private_copy, report, start_viewer, states,
                           stop, wait_for)

VIEWER, FIXTURE = sys.argv[1], private_copy(sys.argv[2])


def items(tree):
    """The tree items of the rows shown, by row."""
    found = []
    for i in range(tree.get_child_count()):
        child = tree.get_child_at_index(i)
        if child.get_role() == Atspi.Role.TREE_ITEM:
            found.append(child)
    return found


def item(tree, name):
    return next((n for n in items(tree) if n.get_name() == name), None)


def heard(node):
    """What a reader says of a row: its place in the tree, from the standard attributes."""
    a = node.get_attributes()
    s = states(node)
    said = [node.get_role_name(), f"level {a.get('level')}"]
    if "expandable" in s:
        said.append("expanded" if "expanded" in s else "collapsed")
    said.append(f"{a.get('posinset')} of {a.get('setsize')}")
    return ", ".join(said)


def parent_node(node):
    for r in node.get_relation_set():
        if r.get_relation_type() == Atspi.RelationType.NODE_CHILD_OF:
            return r.get_target(0)
    return None


def actions(node):
    return [node.get_action_name(i) for i in range(node.get_n_actions())]


def act(node, name):
    node.do_action(actions(node).index(name))


events = []
listener = Atspi.EventListener.new(lambda e: events.append((e.type, e.source.get_name(), e.detail1)))
listener.register("object:state-changed:expanded")
listener.register("object:state-changed:active")
listener.register("focus:")

viewer, app, frame = start_viewer(VIEWER, FIXTURE)
try:
    tree = find(frame, lambda n: n.get_name() == "结构树")
    pane = find(frame, lambda n: n.get_name() == "十六进制编辑器")
    check("the structure tree is a tree", tree is not None and tree.get_role() == Atspi.Role.TREE,
          tree.get_role_name() if tree else "(none)")
    if tree is None or pane is None:
        sys.exit(1)

    def rows():
        check("it offers the Selection interface", "Selection" in tree.get_interfaces(), str(tree.get_interfaces()))
        tops = [n.get_name() for n in items(tree)]
        check("its rows are tree items", tops[:3] == ["COFF Header", "Section Table", "Symbol Table"], str(tops))

        # A top-level node: its place, and no parent node.
        sections = item(tree, "Section Table")
        check("a closed node is heard as such", heard(sections) == "tree item, level 1, collapsed, 2 of 5", heard(sections))
        check("a top-level node has no parent node", parent_node(sections) is None)
        check("a closed node can be opened, and picked", actions(sections) == ["expand", "select"], str(actions(sections)))

    def opening():
        # Opened by its action, as the user does: the reader hears it open and its rows come.
        sections = item(tree, "Section Table")
        act(sections, "expand")
        opened = wait_for(lambda: "expanded" in states(item(tree, "Section Table")))
        check("the expand action opens the node", opened is not None, str(states(item(tree, "Section Table"))))
        check("the reader hears it open", wait_for(lambda: ("object:state-changed:expanded", "Section Table", 1) in events)
              is not None, str(events))
        sections = item(tree, "Section Table")
        check("an open node can be closed", actions(sections)[0] == "collapse", str(actions(sections)))
        third = items(tree)[4]  # the header, Section Table, then its sections
        act(third, "expand")
        wait_for(lambda: "expanded" in states(items(tree)[4]))
        third = items(tree)[4]
        check("a row is heard with its level, state and place", heard(third) == "tree item, level 2, expanded, 3 of 8",
              heard(third))
        check("its parent node is the one above it", (parent_node(third) or frame).get_name() == "Section Table",
              str(parent_node(third)))
        field = items(tree)[5]
        check("a field of it is a level further in", field.get_attributes().get("level") == "3"
              and (parent_node(field) or frame).get_name() == third.get_name(), heard(field))
        act(sections, "collapse")
        closed = wait_for(lambda: "collapsed" in states(item(tree, "Section Table")))
        check("the collapse action closes it", closed is not None and item(tree, third.get_name()) is None,
              str([n.get_name() for n in items(tree)]))

    def mark():
        # The caret's node is marked: a reader finds it by its state, and hears the mark move.
        click(pane, 66, 5)
        key("Down", "Right", "Right")  # byte 0x11, in the COFF header's SizeOfOptionalHeader
        marked = wait_for(lambda: [n for n in items(tree) if "active" in states(n)])
        names = [n.get_name() for n in marked or []]
        check("the caret's node is the one active row", names == ["WORD SizeOfOptionalHeader"], str(names))
        if marked:
            check("it is told as the current location", marked[0].get_attributes().get("current") == "location",
                  str(marked[0].get_attributes()))
        check("the mark's moves are heard",
              ("object:state-changed:active", "WORD SizeOfOptionalHeader", 1) in events, str(events))

    def picks():
        # The Selection picks a node as a click does: its bytes are selected in the pane.
        selection = tree.get_selection_iface()
        symbols = item(tree, "Symbol Table")
        index = symbols.get_index_in_parent()
        check("a row is picked through the Selection", selection.select_child(index))
        picked = wait_for(lambda: selection.get_n_selected_children() == 1)
        check("one row is selected", picked is not None, str(selection.get_n_selected_children()))
        check("the selected row is the picked node", picked is not None
              and selection.get_selected_child(0).get_name() == "Symbol Table"
              and selection.is_child_selected(index) and "selected" in states(item(tree, "Symbol Table")))
        check("the pick selects the node's bytes", wait_for(lambda: pane.get_n_selections() == 1) is not None)
        check("the selection is cleared", selection.clear_selection()
              and wait_for(lambda: selection.get_n_selected_children() == 0) is not None)

    def keys():
        # Moving in the tree with the keys, the reader follows the focus from row to row.
        shown = items(tree)
        header, below = shown[0], shown[1].get_name()
        click(header, 5, header.get_extents(Atspi.CoordType.SCREEN).height // 2)
        key("Down")
        heard_row = wait_for(lambda: [e for e in events if e[0] == "focus:" and e[1] == below])
        check("the focus moves to the next row", heard_row is not None, str(events[-4:]))
        focused = [n.get_name() for n in items(tree) if "focused" in states(n)]
        check("that row is the focused one", focused == [below], str(focused))

    def boxes():
        # The boxes' fields, named by their labels as shown and labelled by them.
        def fields_of(title, keys):
            key(keys)
            box = wait_for(lambda: find(app, lambda n: n.get_role() == Atspi.Role.DIALOG and n.get_name() == title, 0))
            check(f"{title} opens", box is not None)
            fields = []
            if box is not None:
                for i in range(box.get_child_count()):
                    child = box.get_child_at_index(i)
                    if child.get_role() == Atspi.Role.TEXT:
                        labels = [r.get_target(0).get_name() for r in child.get_relation_set()
                                  if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
                        fields.append((child.get_name(), labels))
            key("Escape")
            wait_for(lambda: find(app, lambda n: n.get_role() == Atspi.Role.DIALOG, 0) is None)
            return fields

        go_to = "偏移(O)（十进制，或以 0x 开头的十六进制）："
        fields = fields_of("转到偏移", "ctrl+g")
        check("the 转到偏移 field is named and labelled by its label", fields == [(go_to, [go_to])], str(fields))
        hex_label, text_label = "十六进制字节(H)（例如 4C 01）：", "或文字(T)（按代码页 936 的字节查找）："
        fields = fields_of("查找", "ctrl+f")
        check("the 查找 fields are named and labelled by theirs",
              fields == [(hex_label, [hex_label]), (text_label, [text_label])], str(fields))

    part("the rows", rows)
    part("opening and closing", opening)
    part("the caret's mark", mark)
    part("picking", picks)
    part("moving with the keys", keys)
    part("the boxes", boxes)
finally:
    stop(viewer)
report()
