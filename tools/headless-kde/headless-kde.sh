#!/usr/bin/env bash
# A headless KDE Plasma 5.27 desktop for tests and demos, on a machine without GPU: KWin's virtual back end
# (OpenGL through Mesa llvmpipe) with XWayland, a private D-Bus session bus, kded5 with only its
# StatusNotifierWatcher module, the real Plasma system-tray applet as StatusNotifierHost (plasmawindowed),
# PipeWire with WirePlumber and xdg-desktop-portal with only the KDE back end. HOME and the XDG folders live
# inside one scratch folder.
#
#   headless-kde.sh start DIR [OPTIONS]     start; DIR/env holds the environment
#   headless-kde.sh stop DIR                stop exactly what `start DIR` started
#   headless-kde.sh run [OPTIONS] -- CMD    run CMD on a desktop of its own
#
# OPTIONS: --size WxH (default 1920x1080)   --tray plasma|watcher|none (default plasma: the watcher and the
# Plasma applet; watcher: the watcher alone)   --late-tray SECONDS (start the tray that long after the rest)
# --no-portal (no PipeWire, no portal)
# `. DIR/env` gives a client WAYLAND_DISPLAY, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS, HOME, the XDG
# folders and PATH with DIR/bin, which holds:
#   kwin-fake-input move|click X Y | key|chord CODE... | type TEXT   input through KWin's fake-input protocol
#   kwin-windows                                                      KWin's windows, bottom to top
# SORVANE_KDE_DESKTOP is DIR (its pids file names the processes, logs/ their output);
# SORVANE_KDE_SCREENCAST_TOKEN is a screen-cast restore token the desktop already granted for its screen.
#
# KWin's virtual output gives a screen cast no frames (KWin 5.27 feeds output streams only from the DRM and
# the nested GBM back ends): the portal grants and the stream starts, but no image ever arrives.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=1920x1080
tray=plasma
late_tray=0
with_portal=1
kwin=/usr/bin/kwin_wayland
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
screencast_token=6b64652d-6865-4164-8c65-737363617374

desktop_name=headless-kde
# wait_for polls 60 s at most (llvmpipe starts slowly on a loaded machine), and fails at once when a process
# started before has ended (the late tray aside, which ends once the tray runs).
wait_polls=1200
wait_watch=1
wait_unwatched=late-tray
# shellcheck source-path=SCRIPTDIR source=../desktop-session.sh
. "$here/../desktop-session.sh"

# With SORVANE_KDE_VERBOSE set, each step's end is logged with the time since the start.
step_done() {
    [[ -z ${SORVANE_KDE_VERBOSE:-} ]] || echo "headless-kde: $(($(date +%s%N) / 1000000 - started_ms)) ms $1" >&2
}

watcher_property() {
    dbus-send --session --print-reply --reply-timeout=1000 --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher "string:$1"
}
# kded5 owns the watcher's name before it serves calls: the watcher is there once it answers. (Its
# IsStatusNotifierHostRegistered says true even before any host runs; the host's own name tells.)
watcher_answers() { watcher_property ProtocolVersion; }

applet_shown() { "$dir/bin/kwin-windows" | grep -q '^window class=org.kde.plasmawindowed '; }

write_configs() {
    mkdir -p "$dir/portals" "$dir/data/applications" "$dir/bin"
    # The portal would fall back to any installed back end; give it only KDE's.
    cp /usr/share/xdg-desktop-portal/portals/kde.portal "$dir/portals/"
    # The bus activates only the permission store (restore tokens live there), nothing of the host's.
    bus_services org.freedesktop.impl.portal.PermissionStore
    bus_config session "$dir/runtime/bus" "$dir/services" > "$dir/bus.conf"
    write_kded_config
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' > "$dir/config/kscreenlockerrc"
    # KWin offers its fake-input protocol only to programs whose desktop file asks for it.
    cat > "$dir/data/applications/kwin-fake-input.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=kwin-fake-input
Exec=$dir/bin/kwin-fake-input
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
ENTRY
}

# kded5 loads only the StatusNotifierWatcher. It runs kconf_update as it starts and answers on the bus only
# after that: dozens of update scripts, one of which (krunnerhistory) waits for an activity manager that does
# not run here. That kept the watcher silent for 20-30 s, long enough for Qt to decide that there is no tray.
# A new home has no old settings to update: every update is marked as done.
write_kded_config() {
    local module update
    : > "$dir/config/kded5rc"
    for module in /usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/kded/*.so; do
        module=$(basename "$module" .so)
        [[ $module == statusnotifierwatcher ]] && continue
        printf '[Module-%s]\nautoload=false\n\n' "$module" >> "$dir/config/kded5rc"
    done
    printf '[Module-statusnotifierwatcher]\nautoload=true\n' >> "$dir/config/kded5rc"
    : > "$dir/config/kconf_updaterc"
    for update in /usr/share/kconf_update/*.upd; do
        printf '[%s]\nctime=%s\ndone=%s\nmtime=%s\n\n' "$(basename "$update")" "$(stat -c %Z "$update")" \
            "$(sed -n 's/^Id=//p' "$update" | paste -sd,)" "$(stat -c %Y "$update")" >> "$dir/config/kconf_updaterc"
    done
}

build_helpers() {
    local protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
    mkdir -p "$dir/build"
    wayland-scanner client-header "$protocol" "$dir/build/fake-input-client.h"
    wayland-scanner private-code "$protocol" "$dir/build/fake-input-protocol.c"
    cc -O2 -I"$dir/build" -o "$dir/bin/kwin-fake-input" "$here/kwin-fake-input.c" \
        "$dir/build/fake-input-protocol.c" -lwayland-client
    cp "$here/kwin-windows.js" "$dir/bin/"
    cat > "$dir/bin/kwin-windows" <<HELPER
#!/bin/sh
exec "$here/kwin-windows.sh" "$dir/bin/kwin-windows.js"
HELPER
    # KWin starts this once Wayland and XWayland are up; it writes the displays KWin gives its clients.
    cat > "$dir/bin/kwin-ready" <<'HELPER'
#!/bin/sh
printf 'export WAYLAND_DISPLAY=%s\nexport DISPLAY=%s\n' "$WAYLAND_DISPLAY" "$DISPLAY" > "$1.part"
[ -z "${XAUTHORITY:-}" ] || printf 'export XAUTHORITY=%s\n' "$XAUTHORITY" >> "$1.part"
mv "$1.part" "$1"
HELPER
    chmod +x "$dir/bin/kwin-windows" "$dir/bin/kwin-ready"
}

# Debian's kwin_wayland carries the file capability cap_sys_resource; where that capability is not in the
# bounding set (containers) exec fails with EPERM. A copy without the capability runs.
kwin_binary() {
    if "$kwin" --version >/dev/null 2>&1; then
        echo "$kwin"
    else
        cp "$kwin" "$dir/bin/kwin_wayland"
        echo "$dir/bin/kwin_wayland"
    fi
}

start_kwin() {
    local binary
    binary=$(kwin_binary)
    # XWayland's sockets live there; on a machine that never ran an X server it is missing.
    [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
    "$binary" --virtual --width "${size%x*}" --height "${size#*x}" --xwayland --socket "wayland-kde-$$" \
        --no-lockscreen --no-kactivities "$dir/bin/kwin-ready $dir/displays" > "$dir/logs/kwin.log" 2>&1 &
    remember kwin_wayland $!
    wait_for "KWin and XWayland" test -f "$dir/displays"
    # shellcheck disable=SC1091
    . "$dir/displays"
    wait_for "XWayland at $DISPLAY" xdpyinfo
    wait_for "KWin on the bus" bus_has_name org.kde.KWin
    cat "$dir/displays" >> "$dir/env"
}

start_tray() {
    [[ $tray == none ]] && return 0
    kded5 > "$dir/logs/kded5.log" 2>&1 &
    remember kded5 $!
    wait_for "the StatusNotifierWatcher" watcher_answers
    [[ $tray == plasma ]] || return 0
    QT_QPA_PLATFORM=wayland plasmawindowed org.kde.plasma.systemtray > "$dir/logs/plasmawindowed.log" 2>&1 &
    remember plasmawindowed $!
    wait_for "the Plasma system tray" bus_has_name "org.kde.StatusNotifierHost-$!"
    wait_for "the tray's window" applet_shown
}

# Grants the screen to any application that presents $screencast_token: the restore data
# xdg-desktop-portal-kde 5.27 stores after "Share" on the output at 0,0 (a QDataStream of the map
# {"outputs": ["0x0"], "windows": []}, format version 1), put into the permission store as the portal does.
grant_screencast() {
    local data='[byte 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x6f, 0x00, 0x75, 0x00, 0x74, 0x00, 0x70, 0x00, 0x75, 0x00, 0x74, 0x00, 0x73, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x30, 0x00, 0x78, 0x00, 0x30, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x77, 0x00, 0x69, 0x00, 0x6e, 0x00, 0x64, 0x00, 0x6f, 0x00, 0x77, 0x00, 0x73, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00]'
    gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
        -o /org/freedesktop/impl/portal/PermissionStore -m org.freedesktop.impl.portal.PermissionStore.Set \
        screencast true "$screencast_token" "{'': ['yes']}" "<('KDE', uint32 1, <$data>)>" >/dev/null
    echo "export SORVANE_KDE_SCREENCAST_TOKEN=$screencast_token" >> "$dir/env"
}

start_portals() {
    start_pipewire
    "$portal_kde" > "$dir/logs/xdg-desktop-portal-kde.log" 2>&1 &
    remember xdg-desktop-portal-kde $!
    wait_for "xdg-desktop-portal-kde" bus_has_name org.freedesktop.impl.portal.desktop.kde
    start_portal_frontend GlobalShortcuts
    grant_screencast
}

start() {
    started_ms=$(($(date +%s%N) / 1000000))
    [[ $size =~ ^[0-9]+x[0-9]+$ ]] || fail "bad --size $size"
    make_scratch
    # Everything started from here on, also what ends up a child of init (bus-activated services,
    # kconf_update), stays in this process group, which `stop` ends last.
    ps -o pgid= $$ | tr -d ' ' > "$dir/pgid"
    rm -f "$dir/displays"
    write_configs
    build_helpers
    step_done "helpers built"

    {
        session_env "$dir/runtime/bus"
        cat <<ENV
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=KDE
export KDE_FULL_SESSION=true
export KDE_SESSION_VERSION=5
export SORVANE_KDE_DESKTOP=$dir
export PATH=$dir/bin:\$PATH
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY PIPEWIRE_REMOTE SESSION_MANAGER QT_QPA_PLATFORM
ENV
    } > "$dir/env"
    # shellcheck disable=SC1091
    . "$dir/env"

    start_bus dbus-daemon "$dir/bus.conf" dbus
    wait_for "the session bus" bus_has_name org.freedesktop.DBus

    start_kwin
    [[ $with_portal == 0 ]] || start_portals
    if [[ $late_tray -gt 0 && $tray != none ]]; then
        # Started in the background, so that clients run before the tray is there.
        (sleep "$late_tray" && start_tray) > "$dir/logs/late-tray.log" 2>&1 &
        remember late-tray $!
    else
        start_tray
    fi
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    local rest=() group
    group=$(cat "$dir/pgid" 2>/dev/null || true)
    # Stop in reverse order of starting, each with whatever it started (XWayland, kconf_update).
    end_started --with-descendants
    # Then what the desktop started that is no longer below a listed process: the rest of its process group
    # (but not this script, which a failing `start` runs in that group).
    if [[ $group =~ ^[0-9]+$ ]]; then
        # shellcheck disable=SC2207
        rest=($(pgrep -g "$group" | grep -vx "$$" || true))
        end_all "${rest[@]}"
    fi
    rm -f "$dir/pids" "$dir/pgid"
}

command=${1:-}; shift || true
case $command in
start | stop)
    dir=${1:?DIR missing}; shift
    ;;
run) dir=$(mktemp -d /tmp/sorvane-kde.XXXXXX) ;;
*) sed -n '2,22p' "$0" >&2; exit 2 ;;
esac
options=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) size=$2; options+=("$1" "$2"); shift 2 ;;
    --tray)
        tray=$2; options+=("$1" "$2"); shift 2
        [[ $tray =~ ^(plasma|watcher|none)$ ]] || fail "bad --tray $tray"
        ;;
    --late-tray)
        late_tray=$2; options+=("$1" "$2"); shift 2
        [[ $late_tray =~ ^[0-9]+$ ]] || fail "bad --late-tray $late_tray"
        ;;
    --no-portal) with_portal=0; options+=("$1"); shift ;;
    --) shift; break ;;
    *) fail "unknown option $1" ;;
    esac
done

# `start` runs in a process group of its own, so that `stop` finds all it started; a start that fails half
# way stops what it had started.
start_in_own_group() {
    if [[ -n ${SORVANE_KDE_OWN_GROUP:-} ]]; then
        trap '[[ $? -eq 0 ]] || stop' EXIT
        start
    else
        SORVANE_KDE_OWN_GROUP=1 exec setsid -w "$0" start "$dir" "${options[@]}"
    fi
}

# `run` starts the desktop as `start` does, and waits for it.
start_own_group_child() { SORVANE_KDE_OWN_GROUP=1 setsid -w "$0" start "$dir" "${options[@]}"; }

case $command in
start) start_in_own_group ;;
stop) dir=$(cd "$dir" 2>/dev/null && pwd) || exit 0; stop ;;
run) run_desktop --keep-failed start_own_group_child "$@" ;;
esac
