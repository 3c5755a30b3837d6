#!/usr/bin/env bash
# A headless Wayland desktop for tests and demos, on a machine without GPU: sway (headless back end, pixman
# renderer), a private D-Bus session bus, PipeWire with WirePlumber, xdg-desktop-portal with the wlroots back
# end (ScreenCast, no chooser: every request is granted for the one output), and optionally the KDE back end
# with kglobalaccel (GlobalShortcuts). HOME and the XDG folders live inside one scratch folder.
#
#   headless-wayland.sh start DIR [OPTIONS]       start; DIR/env holds the environment
#   headless-wayland.sh stop DIR                  stop exactly what `start DIR` started
#   headless-wayland.sh run [OPTIONS] -- CMD      run CMD on a desktop of its own
#
# OPTIONS: --size WxH (default 1920x1080)   --kde (add GlobalShortcuts)   --no-portal (no portal at all)
#          --xwayland (sway starts XWayland at once; DIR/env then names its DISPLAY)
#          --portal-back-end-only (the back ends without xdg-desktop-portal, for a test's own front end)
# `. DIR/env` gives a client WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, SWAYSOCK, HOME and the XDG folders;
# SORVANE_WAYLAND_DESKTOP is DIR (its pids file names the processes, logs/ their output).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=1920x1080
with_kde=0
with_portal=1
with_xwayland=0
with_frontend=1
sway_user=65534  # sway refuses to run as root; as root it runs as nobody

desktop_name=headless-wayland
wait_polls=600  # 30 s
# shellcheck source-path=SCRIPTDIR source=../desktop-session.sh
. "$here/../desktop-session.sh"

sway_socket() { find "$dir/sway-runtime" -maxdepth 1 -type s -name 'wayland-*' -print -quit | grep .; }
sway_ipc_socket() { find "$dir/sway-runtime" -maxdepth 1 -type s -name 'sway-ipc.*' -print -quit | grep .; }

write_configs() {
    mkdir -p "$dir/config/sway" "$dir/config/xdg-desktop-portal-wlr" "$dir/portals"
    local xwayland="xwayland disable"
    # sway names XWayland's display in its environment before it runs the configuration's commands.
    [[ $with_xwayland == 0 ]] || xwayland="xwayland force
exec echo \"\$DISPLAY\" > $dir/sway-runtime/x-display"
    cat > "$dir/config/sway/config" <<CONFIG
$xwayland
output HEADLESS-1 mode ${size}@60Hz position 0 0 bg #205080 solid_color
default_border none
CONFIG
    cat > "$dir/config/xdg-desktop-portal-wlr/config" <<CONFIG
[screencast]
chooser_type=none
output_name=HEADLESS-1
max_fps=30
CONFIG
    # The portal would fall back to any installed back end; give it only the wanted ones.
    cp /usr/share/xdg-desktop-portal/portals/wlr.portal "$dir/portals/"
    [[ $with_kde == 1 ]] && cp /usr/share/xdg-desktop-portal/portals/kde.portal "$dir/portals/"
    # The bus activates only the permission store (restore tokens live there), nothing of the host's.
    bus_services org.freedesktop.impl.portal.PermissionStore
    bus_config session "$dir/runtime/bus" "$dir/services" > "$dir/bus.conf"
}

start_sway() {
    local run_as=()
    mkdir -p "$dir/sway-runtime"
    chmod 700 "$dir/sway-runtime"
    : > "$dir/logs/sway.log"
    if [[ $(id -u) -eq 0 ]]; then
        chown "$sway_user:$sway_user" "$dir/sway-runtime" "$dir/logs/sway.log"
        chmod 755 "$dir" "$dir/config" "$dir/config/sway"
        run_as=(setpriv --reuid="$sway_user" --regid="$sway_user" --clear-groups)
    fi
    env -i PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$dir/sway-runtime" HOME="$dir/sway-runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
        "${run_as[@]}" sway -c "$dir/config/sway/config" >> "$dir/logs/sway.log" 2>&1 &
    remember sway $!
    wait_for "sway" sway_socket
    wait_for "sway's IPC" sway_ipc_socket
    if [[ $with_xwayland == 1 ]]; then
        wait_for "XWayland's display name" test -s "$dir/sway-runtime/x-display"
        [[ -x "$dir/xprobe" ]] || cc -O2 -o "$dir/xprobe" "$here/../xprobe.c" -lxcb
        local display
        display=$(cat "$dir/sway-runtime/x-display")
        # XWayland admits only clients of its own user: as root, let root's clients in too.
        if [[ $(id -u) -eq 0 ]]; then
            wait_for "XWayland" setpriv --reuid="$sway_user" --regid="$sway_user" --clear-groups \
                env DISPLAY="$display" xhost +si:localuser:root
        fi
        # sway's X window manager owns WM_S0 once XWayland is ready.
        wait_for "sway's X window manager" env DISPLAY="$display" "$dir/xprobe" WM_S0
    fi
}

start_portals() {
    [[ -f "$dir/xdpw_shmfix.so" ]] || cc -shared -fPIC -O2 -o "$dir/xdpw_shmfix.so" "$here/xdpw_shmfix.c" -ldl
    LD_PRELOAD="$dir/xdpw_shmfix.so" /usr/libexec/xdg-desktop-portal-wlr -l INFO > "$dir/logs/xdpw.log" 2>&1 &
    remember xdg-desktop-portal-wlr $!
    wait_for "xdg-desktop-portal-wlr" bus_has_name org.freedesktop.impl.portal.desktop.wlr
    local desktops=sway
    if [[ $with_kde == 1 ]]; then
        QT_QPA_PLATFORM=offscreen kglobalaccel5 > "$dir/logs/kglobalaccel.log" 2>&1 &
        remember kglobalaccel5 $!
        wait_for "kglobalaccel" bus_has_name org.kde.kglobalaccel
        QT_QPA_PLATFORM=offscreen XDG_CURRENT_DESKTOP=KDE \
            /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde > "$dir/logs/xdp-kde.log" 2>&1 &
        remember xdg-desktop-portal-kde $!
        wait_for "xdg-desktop-portal-kde" bus_has_name org.freedesktop.impl.portal.desktop.kde
        desktops=sway:KDE  # back ends are chosen in this order, interface by interface
    fi
    local wanted=()
    [[ $with_kde == 0 ]] || wanted=(GlobalShortcuts)
    # Without the front end, a test's own portal (tests/tools/FakePortal.cpp) talks to the back ends.
    [[ $with_frontend == 0 ]] || XDG_CURRENT_DESKTOP=$desktops start_portal_frontend "${wanted[@]}"
}

start() {
    make_scratch
    write_configs
    start_sway

    {
        cat <<ENV
export WAYLAND_DISPLAY=$(sway_socket)
export SWAYSOCK=$(sway_ipc_socket)
ENV
        session_env "$dir/runtime/bus"
        cat <<ENV
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=sway
export SORVANE_WAYLAND_DESKTOP=$dir
unset DISPLAY PIPEWIRE_REMOTE
ENV
        [[ $with_xwayland == 0 ]] || echo "export DISPLAY=$(cat "$dir/sway-runtime/x-display")"
    } > "$dir/env"
    # shellcheck disable=SC1091
    . "$dir/env"

    start_bus dbus-daemon "$dir/bus.conf" dbus
    wait_for "the session bus" bus_has_name org.freedesktop.DBus
    start_pipewire

    [[ $with_portal == 0 ]] || start_portals
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    # Stop in reverse order of starting, with whatever each one started (bus-activated services, swaybg).
    end_started --with-descendants
    rm -f "$dir/pids"
}

command=${1:-}; shift || true
case $command in
start | stop)
    dir=${1:?DIR missing}; shift
    ;;
run) dir=$(mktemp -d /tmp/sorvane-wayland.XXXXXX) ;;
*) sed -n '2,15p' "$0" >&2; exit 2 ;;
esac
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --kde) with_kde=1; shift ;;
    --no-portal) with_portal=0; shift ;;
    --xwayland) with_xwayland=1; shift ;;
    --portal-back-end-only) with_frontend=0; shift ;;
    --) shift; break ;;
    *) fail "unknown option $1" ;;
    esac
done

case $command in
start) start ;;
stop) stop ;;
run) run_desktop --keep-failed start "$@" ;;
esac
