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
# `. DIR/env` gives a client WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, SWAYSOCK, HOME and the XDG folders;
# SORVANE_WAYLAND_DESKTOP is DIR (its pids file names the processes, logs/ their output).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=1920x1080
with_kde=0
with_portal=1
sway_user=65534  # sway refuses to run as root; as root it runs as nobody

fail() { echo "headless-wayland: $*" >&2; exit 1; }

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds, 30 s at most.
wait_for() {
    local what=$1; shift
    for _ in $(seq 1 600); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "timed out waiting for $what (logs in $dir/logs)"
}

remember() { echo "$1 $2" >> "$dir/pids"; }

# Asks the bus itself, so that waiting never activates the service.
bus_has_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

portal_offers() {
    bus_has_name org.freedesktop.portal.Desktop &&
        dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
            org.freedesktop.DBus.Introspectable.Introspect | grep -q "org.freedesktop.portal.$1"
}

pipewire_has_client() { pw-cli ls Client | grep -qi "$1"; }

sway_socket() { find "$dir/sway-runtime" -maxdepth 1 -type s -name 'wayland-*' -print -quit | grep .; }
sway_ipc_socket() { find "$dir/sway-runtime" -maxdepth 1 -type s -name 'sway-ipc.*' -print -quit | grep .; }

write_configs() {
    mkdir -p "$dir/config/sway" "$dir/config/xdg-desktop-portal-wlr" "$dir/portals" "$dir/services"
    cat > "$dir/config/sway/config" <<CONFIG
xwayland disable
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
    cp /usr/share/dbus-1/services/org.freedesktop.impl.portal.PermissionStore.service "$dir/services/"
    cat > "$dir/bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/runtime/bus</listen>
  <servicedir>$dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
}

start_sway() {
    local run_as=()
    mkdir -m 700 -p "$dir/sway-runtime"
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
    XDG_DESKTOP_PORTAL_DIR="$dir/portals" XDG_CURRENT_DESKTOP=$desktops /usr/libexec/xdg-desktop-portal -v \
        > "$dir/logs/xdg-desktop-portal.log" 2>&1 &
    remember xdg-desktop-portal $!
    wait_for "the ScreenCast portal" portal_offers ScreenCast
    [[ $with_kde == 0 ]] || wait_for "the GlobalShortcuts portal" portal_offers GlobalShortcuts
}

start() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [[ -e "$dir/pids" ]] && fail "$dir already holds a desktop; stop it first"
    : > "$dir/pids"
    mkdir -p "$dir/home" "$dir/data" "$dir/state" "$dir/cache" "$dir/logs"
    mkdir -m 700 -p "$dir/runtime"
    write_configs
    start_sway

    cat > "$dir/env" <<ENV
export WAYLAND_DISPLAY=$(sway_socket)
export SWAYSOCK=$(sway_ipc_socket)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/runtime/bus
export HOME=$dir/home
export XDG_CONFIG_HOME=$dir/config
export XDG_DATA_HOME=$dir/data
export XDG_STATE_HOME=$dir/state
export XDG_CACHE_HOME=$dir/cache
export XDG_RUNTIME_DIR=$dir/runtime
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=sway
export SORVANE_WAYLAND_DESKTOP=$dir
unset DISPLAY PIPEWIRE_REMOTE
ENV
    # shellcheck disable=SC1091
    . "$dir/env"

    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile > "$dir/logs/dbus.log" 2>&1 &
    remember dbus-daemon $!
    wait_for "the session bus" bus_has_name org.freedesktop.DBus

    pipewire > "$dir/logs/pipewire.log" 2>&1 &
    remember pipewire $!
    wait_for "PipeWire" test -S "$dir/runtime/pipewire-0"
    wireplumber > "$dir/logs/wireplumber.log" 2>&1 &
    remember wireplumber $!
    wait_for "WirePlumber" pipewire_has_client wireplumber

    [[ $with_portal == 0 ]] || start_portals
}

# The process and every process below it, deepest first.
with_descendants() {
    local child
    for child in $(pgrep -P "$1" || true); do with_descendants "$child"; done
    echo "$1"
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    local name pid victims=()
    # Stop in reverse order of starting, with whatever each one started (bus-activated services, swaybg).
    while read -r name pid; do
        kill -0 "$pid" 2>/dev/null || continue
        # shellcheck disable=SC2207
        victims+=($(with_descendants "$pid"))
    done < <(tac "$dir/pids")
    for pid in "${victims[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${victims[@]}"; do
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -f "$dir/pids"
}

command=${1:-}; shift || true
case $command in
start | stop)
    dir=${1:?DIR missing}; shift
    ;;
run) dir=$(mktemp -d /tmp/sorvane-wayland.XXXXXX) ;;
*) sed -n '2,14p' "$0" >&2; exit 2 ;;
esac
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --kde) with_kde=1; shift ;;
    --no-portal) with_portal=0; shift ;;
    --) shift; break ;;
    *) fail "unknown option $1" ;;
    esac
done

case $command in
start) start ;;
stop) stop ;;
run)
    trap 'status=$?; stop; [[ $status -eq 0 ]] && rm -rf "$dir" || echo "headless-wayland: kept $dir" >&2' EXIT
    start
    "$@"
    ;;
esac
