#!/usr/bin/python3
"""A window that accepts dropped files over XDND, as a file manager or a DAW does, for tests.

Usage: xdnd_drop_target.py <x> <y> <width> <height> <record file>

Appends "ready" to the record file once its window is mapped, "over" each time it has answered a
drag position over it (with an acceptance, as it takes file lists), and one line per drop: "drop"
followed by the dropped URIs, tab-separated.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, width, height = (int(a) for a in sys.argv[1:5])
record = open(sys.argv[5], "a", buffering=1, encoding="utf-8")

window = Gtk.Window(title="XdndDropTarget")
window.set_decorated(False)
window.move(x, y)
window.set_default_size(width, height)
window.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)


def received(_widget, _context, _x, _y, data, _info, _time):
    record.write("\t".join(["drop"] + list(data.get_uris())) + "\n")


def motion(*_args):
    # GTK has sent its status for this position before it tells the handlers.
    record.write("over\n")
    return False


def mapped(*_args):
    record.write("ready\n")
    return False


window.connect("drag-motion", motion)
window.connect("drag-data-received", received)
window.connect("map-event", mapped)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
