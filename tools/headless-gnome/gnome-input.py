#!/usr/bin/python3
"""Synthetic input on a headless GNOME Shell, through mutter's own remote-desktop D-Bus API
(org.gnome.Mutter.RemoteDesktop on the session bus: no portal, no dialog, no uinput), and the shell's
window list.

  gnome-input.py ACTION...
    key NAME|0xKEYSYM         press and release one key (Escape, Return, Tab, space, Down, a, ...)
    combo NAME+NAME...        hold the keys in order, release them in reverse (shift+Tab)
    moveto X Y                put the pointer at X,Y on the monitor (SORVANE_GNOME_SIZE, default 1920x1080)
    click X Y                 moveto X Y, then a left click
    sleep SECONDS
    wait-window TITLE SECONDS wait until a window titled TITLE is shown and has the focus (exit 1 if not)
    windows                   print the shell's windows, one a line: focus mark, title, wm class
    focused                   print the title of the window that has the focus (nothing when none has it)

The window list (org.gnome.Shell.Introspect) answers only a few senders; this process takes one of the
names it accepts, org.freedesktop.impl.portal.desktop.gtk, which the headless desktop leaves free.
The remote-desktop session lives as long as this process: mutter ends it when its caller leaves the bus.
"""
import os
import sys
import time

from gi.repository import Gio, GLib

KEYSYMS = {
    "escape": 0xFF1B, "return": 0xFF0D, "enter": 0xFF0D, "tab": 0xFF09, "space": 0x20,
    "down": 0xFF54, "up": 0xFF52, "left": 0xFF51, "right": 0xFF53, "home": 0xFF50, "end": 0xFF57,
    "shift": 0xFFE1, "ctrl": 0xFFE3, "alt": 0xFFE9, "super": 0xFFEB,
}
BTN_LEFT = 0x110
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
INTROSPECT_SENDER = "org.freedesktop.impl.portal.desktop.gtk"


class Desktop:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.width, self.height = (int(v) for v in os.environ.get("SORVANE_GNOME_SIZE", "1920x1080").split("x"))
        self.session = None

    def call(self, name, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)

    def windows(self):
        return self.call("org.gnome.Shell", "/org/gnome/Shell/Introspect", "org.gnome.Shell.Introspect",
                         "GetWindows", reply="(a{ta{sv}})").unpack()[0].values()

    def take_introspect_name(self):
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (INTROSPECT_SENDER, 4)))

    def remote(self, method, args=None):
        if self.session is None:
            self.session = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                     "org.gnome.Mutter.RemoteDesktop", "CreateSession", reply="(o)").unpack()[0]
            self.remote("Start")
        self.call("org.gnome.Mutter.RemoteDesktop", self.session, SESSION, method, args)

    def close(self):
        if self.session is not None:
            self.call("org.gnome.Mutter.RemoteDesktop", self.session, SESSION, "Stop")

    def key(self, sym, down):
        self.remote("NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, down)))

    def moveto(self, x, y):
        # Into the bottom-right corner first (the pointer stops at the monitor's edge, so the corner is exact;
        # the top-left one is the shell's hot corner), then back by the distance to X,Y.
        self.remote("NotifyPointerMotionRelative", GLib.Variant("(dd)", (100000.0, 100000.0)))
        time.sleep(0.05)
        self.remote("NotifyPointerMotionRelative",
                    GLib.Variant("(dd)", (float(x) - (self.width - 1), float(y) - (self.height - 1))))
        time.sleep(0.05)

    def click(self, x, y):
        self.moveto(x, y)
        self.remote("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, True)))
        time.sleep(0.05)
        self.remote("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, False)))


def keysym(name):
    if name.lower() in KEYSYMS:
        return KEYSYMS[name.lower()]
    if name.lower().startswith("0x"):
        return int(name, 16)
    if len(name) == 1:
        return ord(name)
    raise SystemExit(f"gnome-input: unknown key {name}")


def focused_shown(windows, title):
    return any(w.get("title") == title and w.get("has-focus") and not w.get("is-hidden") for w in windows)


def run(desktop, args):
    while args:
        action = args.pop(0)
        if action == "key":
            sym = keysym(args.pop(0))
            desktop.key(sym, True)
            time.sleep(0.03)
            desktop.key(sym, False)
        elif action == "combo":
            syms = [keysym(k) for k in args.pop(0).split("+")]
            for sym in syms:
                desktop.key(sym, True)
                time.sleep(0.03)
            for sym in reversed(syms):
                desktop.key(sym, False)
                time.sleep(0.03)
        elif action == "moveto":
            desktop.moveto(args.pop(0), args.pop(0))
        elif action == "click":
            desktop.click(args.pop(0), args.pop(0))
        elif action == "sleep":
            time.sleep(float(args.pop(0)))
        elif action == "windows":
            for w in desktop.windows():
                print("*" if w.get("has-focus") else "-", w.get("title", ""), w.get("wm-class", ""), sep="\t")
        elif action == "focused":
            print(next((w.get("title", "") for w in desktop.windows() if w.get("has-focus")), ""))
        elif action == "wait-window":
            title, deadline = args.pop(0), time.monotonic() + float(args.pop(0))
            while not focused_shown(desktop.windows(), title):
                if time.monotonic() > deadline:
                    sys.exit(f"gnome-input: no focused window titled {title!r}")
                time.sleep(0.1)
        else:
            raise SystemExit(f"gnome-input: unknown action {action}")
        time.sleep(0.1)


def main(argv):
    desktop = Desktop()
    if any(a in ("wait-window", "windows", "focused") for a in argv):
        desktop.take_introspect_name()
    try:
        run(desktop, list(argv))
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1:])
