#!/bin/sh
# kwin-windows.sh SCRIPT: prints KWin's windows, bottom to top, one a line:
#   window class=CLASS geometry=X,Y,WxH fullScreen=BOOL active=BOOL keepAbove=BOOL x11=BOOL caption=TEXT
#   active CAPTION
# SCRIPT (kwin-windows.js) runs inside KWin and sends them as the argument of a harmless bus call, which
# dbus-monitor reads here.
set -eu
tag=kwinwindows$$
script=$(mktemp --suffix=.js)
calls=$(mktemp)
trap 'rm -f "$script" "$calls"' EXIT
sed "s/TAG/$tag/g" "$1" > "$script"
dbus-monitor --session "type='method_call',interface='org.freedesktop.DBus',member='NameHasOwner'" \
    > "$calls" 2>/dev/null &
monitor=$!
sleep 0.2
id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript "$script" "$tag" |
    tr -dc '0-9')
gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null
for _ in $(seq 1 100); do
    grep -q "$tag end" "$calls" && break
    sleep 0.05
done
gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "$tag" >/dev/null
kill "$monitor"
sed -n "/$tag begin/,/$tag end/p" "$calls" | grep -E '^(window|active) '
