#!/usr/bin/env python3
# Reads Voxtide's window over the accessibility bus once, as a screen reader does, and
# prints what it finds, one line each:
#   node<TAB>role<TAB>name<TAB>description<TAB>states   every object below the application
#   header<TAB>column<TAB>name                           a column header of the event table
#   cell<TAB>row<TAB>column<TAB>name<TAB>description<TAB>states<TAB>role
#                                                        the cells of the table's first rows
# and "done" at the end. Waits up to 20 s for the application to appear.
#
# Needs Debian's python3-gi and gir1.2-atspi-2.0, and the session bus of the program's
# desktop in DBUS_SESSION_BUS_ADDRESS.

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from voxtide_atspi import find_application  # noqa: E402

ROWS_READ = 3


def say(*fields):
    print("\t".join(str(f).replace("\t", " ").replace("\n", " ") for f in fields), flush=True)


def states(node):
    state_set = node.get_state_set()
    names = []
    for state in (Atspi.StateType.CHECKABLE, Atspi.StateType.CHECKED, Atspi.StateType.FOCUSABLE,
                  Atspi.StateType.ENABLED, Atspi.StateType.SELECTED):
        if state_set.contains(state):
            names.append(state.value_nick)
    return ",".join(names)


def read_table(table_node):
    table = table_node.get_table_iface()
    if table is None:
        return
    for column in range(table.get_n_columns()):
        header = table.get_column_header(column)
        say("header", column, header.get_name() if header is not None else "")
    for row in range(min(ROWS_READ, table.get_n_rows())):
        for column in range(table.get_n_columns()):
            cell = table.get_accessible_at(row, column)
            if cell is not None:
                say("cell", row, column, cell.get_name() or "", cell.get_description() or "", states(cell),
                    cell.get_role_name())


def walk(node, depth):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        role = child.get_role()
        say("node", child.get_role_name(), child.get_name() or "", child.get_description() or "", states(child))
        if role in (Atspi.Role.TABLE, Atspi.Role.TREE_TABLE):
            read_table(child)
        elif role not in (Atspi.Role.COMBO_BOX, Atspi.Role.LIST) and depth < 12:
            walk(child, depth + 1)


def main():
    Atspi.init()
    deadline = time.monotonic() + 20
    app = find_application()
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = find_application()
    if app is None:
        say("lost", "the application did not appear on the bus")
        return 1
    app.set_cache_mask(Atspi.Cache.NONE)
    walk(app, 0)
    say("done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
