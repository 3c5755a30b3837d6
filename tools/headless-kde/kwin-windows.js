// Reports KWin's windows, bottom to top, as the text of one bus call that kwin-windows.sh reads off the bus
// (KWin scripts cannot write files). TAG is replaced by a word unique to each run.
var windows = workspace.clientList().slice().sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
var lines = ["TAG begin"];
for (var i = 0; i < windows.length; i++) {
    var w = windows[i], g = w.frameGeometry;
    lines.push("window class=" + w.resourceClass + " geometry=" + g.x + "," + g.y + "," + g.width + "x" + g.height +
               " fullScreen=" + w.fullScreen + " active=" + w.active + " keepAbove=" + w.keepAbove +
               " x11=" + (w.windowId > 0) + " caption=" + w.caption);
}
lines.push("active " + (workspace.activeClient ? workspace.activeClient.caption : ""));
lines.push("TAG end");
callDBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", lines.join("\n"));
