#!/usr/bin/env python3
# A client that watches a running Voxtide over the accessibility bus, as a screen reader
# does: it finds the application, listens to its name-change events and, every 100 ms,
# asks the program for the names and states of the labels in its window (the running clock
# among them), with nothing cached on the client's side, so every read is a round trip
# into the program. It runs until it is killed.
#
# Output, one line each, flushed at once:
#   labels<TAB>name<TAB>name...   one poll: the label names, in the window's order
#   event<TAB>name                a name change the program announced, with the name read then
#   lost<TAB>reason               the application or its labels could not be read; they are looked up again
#
# Needs Debian's python3-gi and gir1.2-atspi-2.0, and the session bus of the program's
# desktop in DBUS_SESSION_BUS_ADDRESS.

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from voxtide_atspi import find_application  # noqa: E402

POLL_MS = 100
# Subtrees that hold no labels of the window and many children: the grid's cells and the
# voice box's list of voices.
SKIPPED_ROLES = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.COMBO_BOX}

labels = []


def say(*fields):
    print("\t".join(fields), flush=True)


def find_labels(node, found):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        role = child.get_role()
        if role == Atspi.Role.LABEL:
            found.append(child)
        elif role not in SKIPPED_ROLES:
            find_labels(child, found)
    return found


def poll():
    global labels
    try:
        if not labels:
            app = find_application()
            if app is None:
                return True
            # Nothing cached: each name and state below is asked of the program.
            app.set_cache_mask(Atspi.Cache.NONE)
            labels = find_labels(app, [])
            if not labels:
                return True
        names = []
        for label in labels:
            label.clear_cache()
            label.get_state_set()
            names.append(label.get_name() or "")
        say("labels", *names)
    except GLib.Error as error:
        labels = []
        say("lost", error.message.replace("\n", " "))
    return True


def on_event(event):
    # Qt's bridge sends the object, not its new name, with the event: the name is asked.
    try:
        event.source.clear_cache()
        say("event", event.source.get_name() or "")
    except GLib.Error:
        pass


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(on_event)
    listener.register("object:property-change:accessible-name")
    GLib.timeout_add(POLL_MS, poll)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
