#!/usr/bin/env bash
# A headless GNOME Shell desktop for tests and demos (Debian 12, GNOME 43), on a machine without GPU:
# gnome-shell --headless with one virtual monitor and Xwayland, a private D-Bus session bus and a private
# system bus (the shell wants one), the AppIndicator extension as the tray (StatusNotifierItem), PipeWire
# with WirePlumber, and xdg-desktop-portal with the GNOME back end (ScreenCast asks through GNOME's own
# "Screen Share" dialog). HOME, the XDG folders and dconf live inside one scratch folder. Runs as root.
#
#   headless-gnome.sh start DIR [OPTIONS]          start; DIR/env holds the environment
#   headless-gnome.sh stop DIR                     stop exactly what `start DIR` started
#   headless-gnome.sh run [OPTIONS] -- CMD         run CMD on a desktop of its own
#   headless-gnome.sh grant-screencast DIR FILE    grant screen casts of the monitor ahead of time: the token
#                                                  goes to FILE, and a client restoring it sees no dialog
#   headless-gnome.sh accept-screencast DIR [SECS] wait (default 120 s) for the "Screen Share" dialog and
#                                                  share the monitor through it
#   headless-gnome.sh refuse-screencast DIR [SECS] the same, but cancel the dialog
#   headless-gnome.sh input DIR ACTION...          synthetic input and the window list (gnome-input.py)
#   headless-gnome.sh screenshot DIR FILE.png      a screenshot of the monitor
#
# OPTIONS: --size WxH (default 1920x1080)   --no-portal (no portal at all)   --no-tray (no AppIndicator)
# `. DIR/env` gives a client WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (Xwayland), both buses, HOME and the XDG
# folders; SORVANE_GNOME_DESKTOP is DIR (its pids file names the processes, logs/ their output).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=1920x1080
with_portal=1
with_tray=1
appindicator=ubuntu-appindicators@ubuntu.com  # the uuid of Debian's gnome-shell-extension-appindicator

desktop_name=headless-gnome
# wait_for polls 30 s at most, and gives up as soon as one of the started processes has exited.
wait_seconds=30
wait_watch=1
wait_verb=exited
# shellcheck source-path=SCRIPTDIR source=../desktop-session.sh
. "$here/../desktop-session.sh"

pid_of() { awk -v name="$1" '$1 == name { print $2 }' "$dir/pids"; }

shell_call() { gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m "$@"; }
overview_is() { shell_call org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive | grep -q "<$1>"; }
extension_enabled() { shell_call org.gnome.Shell.Extensions.GetExtensionInfo "$1" | grep -q "'state': <1.0>"; }

xwayland_pid() { pgrep -P "$(pid_of gnome-shell)" -x Xwayland; }
x_answers() { DISPLAY=$1 XAUTHORITY=$2 xdpyinfo; }

write_configs() {
    mkdir -p "$dir/system-services" "$dir/portals" "$dir/dconf-seed" "$dir/config/dconf"
    bus_config session "$dir/runtime/session-bus" "$dir/services" > "$dir/session-bus.conf"
    bus_config system "$dir/runtime/system-bus" "$dir/system-services" > "$dir/system-bus.conf"
    # The session bus activates only these, nothing else of the host's: dconf (settings writes), the
    # permission store (restore tokens) and the shell's extensions service (the gnome-extensions tool).
    bus_services ca.desrt.dconf org.freedesktop.impl.portal.PermissionStore org.gnome.Shell.Extensions
    # The portal would fall back to any installed back end; give it GNOME's only.
    cp /usr/share/xdg-desktop-portal/portals/gnome.portal "$dir/portals/"
    local extensions="@as []"
    [[ $with_tray == 0 ]] || extensions="['$appindicator']"
    # No welcome tour, no hot corner (the pointer passes the top-left corner), no screen lock.
    cat > "$dir/dconf-seed/00-headless" <<SEED
[org/gnome/shell]
enabled-extensions=$extensions
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-hot-corners=false

[org/gnome/desktop/session]
idle-delay=uint32 0

[org/gnome/desktop/screensaver]
lock-enabled=false
idle-activation-enabled=false
SEED
    dconf compile "$dir/config/dconf/user" "$dir/dconf-seed"
}

start_shell() {
    # Mutter puts Xwayland's sockets there only if everyone may (as X servers expect: 1777, sticky).
    mkdir -p /tmp/.X11-unix
    [[ $(stat -c %a /tmp/.X11-unix) == 1777 ]] || chmod 1777 /tmp/.X11-unix
    gnome-shell --headless --wayland --virtual-monitor "$size" --wayland-display=wayland-gnome \
        > "$dir/logs/gnome-shell.log" 2>&1 &
    remember gnome-shell $!
    wait_for "gnome-shell's Wayland socket" test -S "$dir/runtime/wayland-gnome"
    wait_for "org.gnome.Shell on the bus" bus_has_name org.gnome.Shell
    wait_for "Xwayland" xwayland_pid
    # Display and cookie from Xwayland's own command line: the display is whichever one mutter found free.
    local arguments
    arguments=$(tr '\0' '\n' < "/proc/$(xwayland_pid)/cmdline")
    x_display=$(sed -n 2p <<< "$arguments")
    x_authority=$(grep -A1 -x -- -auth <<< "$arguments" | tail -1)
    wait_for "Xwayland to answer" x_answers "$x_display" "$x_authority"
    if [[ $with_tray == 1 ]]; then
        wait_for "the AppIndicator extension" extension_enabled "$appindicator"
        wait_for "the StatusNotifierItem watcher" bus_has_name org.kde.StatusNotifierWatcher
    fi
    # The shell opens the Activities overview once its start-up animation ends; close it, so that windows
    # show as on a desktop (also when it has not opened within five seconds).
    for _ in $(seq 1 100); do overview_is true && break; sleep 0.05; done
    shell_call org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' > /dev/null
    wait_for "the overview to close" overview_is false
}

start_portals() {
    GTK_A11Y=none /usr/libexec/xdg-desktop-portal-gnome > "$dir/logs/xdg-desktop-portal-gnome.log" 2>&1 &
    remember xdg-desktop-portal-gnome $!
    wait_for "xdg-desktop-portal-gnome" bus_has_name org.freedesktop.impl.portal.desktop.gnome
    # shellcheck disable=SC2119  # no interface beyond ScreenCast
    start_portal_frontend
}

start() {
    [[ $(id -u) -eq 0 ]] || fail "gnome-shell --headless runs here as root only"
    [[ $size =~ ^[0-9]+x[0-9]+$ ]] || fail "--size wants WxH"
    make_scratch
    write_configs

    {
        session_env "$dir/runtime/session-bus"
        cat <<ENV
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/runtime/system-bus
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_DESKTOP=gnome
export SORVANE_GNOME_DESKTOP=$dir
export SORVANE_GNOME_SIZE=$size
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY PIPEWIRE_REMOTE
ENV
    } > "$dir/env"
    # shellcheck disable=SC1091
    . "$dir/env"

    start_bus system-bus "$dir/system-bus.conf"
    start_bus session-bus "$dir/session-bus.conf"
    wait_for "the system bus" bus_has_name org.freedesktop.DBus "$DBUS_SYSTEM_BUS_ADDRESS"
    wait_for "the session bus" bus_has_name org.freedesktop.DBus
    start_pipewire

    start_shell
    cat >> "$dir/env" <<ENV
export WAYLAND_DISPLAY=wayland-gnome
export DISPLAY=$x_display
export XAUTHORITY=$x_authority
ENV
    # shellcheck disable=SC1091
    . "$dir/env"
    # Services the bus starts from now on (the gnome-extensions tool's) find the displays.
    dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY
    [[ $with_portal == 0 ]] || start_portals
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    local shell lock number
    shell=$(pid_of gnome-shell)
    # Stop in reverse order of starting, with whatever each one started (Xwayland, bus-activated services).
    end_started --with-descendants
    # The stopped shell leaves the locks of its X displays behind (the public one and one for itself).
    for lock in /tmp/.X*-lock; do
        [[ -n $shell && -f $lock && $(tr -d ' \n' < "$lock") == "$shell" ]] || continue
        number=${lock#/tmp/.X}
        number=${number%-lock}
        rm -f "$lock" "/tmp/.X11-unix/X$number"
    done
    rm -f "$dir/pids"
}

load_env() {
    [[ -f "$dir/env" && -f "$dir/pids" ]] || fail "no desktop runs in $dir"
    # shellcheck disable=SC1091
    . "$dir/env"
}

# The monitor as the GNOME back end tells monitors apart: vendor:product:serial.
monitor_id() {
    gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
        -m org.gnome.Mutter.DisplayConfig.GetCurrentState |
        grep -oP "\(\('[^']*', '\K[^']*', '[^']*', '[^']*'" | head -1 | sed "s/', '/:/g; s/'$//"
}

# Writes into the permission store what xdg-desktop-portal writes there after a screen cast was shared with
# "Remember this selection" (table screencast, data ('GNOME', 1, ...)): the token then restores the monitor.
grant_screencast() {
    local file=$1 token monitor now
    load_env
    monitor=$(monitor_id)
    [[ -n $monitor ]] || fail "no monitor found"
    token=$(cat /proc/sys/kernel/random/uuid)
    now=$(($(date +%s%N) / 1000))
    gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
        -o /org/freedesktop/impl/portal/PermissionStore -m org.freedesktop.impl.portal.PermissionStore.Set \
        screencast true "$token" "{'': ['yes']}" \
        "<('GNOME', uint32 1, <(int64 $now, int64 $now, [(uint32 0, uint32 1, <'$monitor'>)])>)>" > /dev/null
    mkdir -p "$(dirname "$file")"
    (umask 077 && echo "$token" > "$file")
    echo "$token"
}

# The "Screen Share" dialog of xdg-desktop-portal-gnome 43 for one monitor (520x300, centred): a click on
# the monitor's row enables Share, then Share; or Cancel (the dialog does not answer Escape). Offsets from
# the monitor's centre, measured on 43.1; the dialog takes a moment after it has the focus to take clicks.
answer_screencast() {
    local seconds=$1; shift
    load_env
    local width=${SORVANE_GNOME_SIZE%x*} height=${SORVANE_GNOME_SIZE#*x} clicks=() dx dy
    while [[ $# -gt 0 ]]; do
        dx=$1 dy=$2; shift 2
        clicks+=(click $((width / 2 + dx)) $((height / 2 + dy)) sleep 0.3)
    done
    /usr/bin/python3 "$here/gnome-input.py" wait-window "Screen Share" "$seconds" sleep 0.5 "${clicks[@]}"
}

command=${1:-}; shift || true
case $command in
start | stop | grant-screencast | accept-screencast | refuse-screencast | input | screenshot)
    dir=${1:?DIR missing}; shift
    ;;
run) dir=$(mktemp -d /tmp/sorvane-gnome.XXXXXX) ;;
*) sed -n '2,21p' "$0" >&2; exit 2 ;;
esac
if [[ $command == start || $command == run ]]; then
    while [[ $# -gt 0 ]]; do
        case $1 in
        --size) size=$2; shift 2 ;;
        --no-portal) with_portal=0; shift ;;
        --no-tray) with_tray=0; shift ;;
        --) shift; break ;;
        *) fail "unknown option $1" ;;
        esac
    done
fi

case $command in
start) start ;;
stop) stop ;;
grant-screencast) grant_screencast "${1:?FILE missing}" ;;
accept-screencast) answer_screencast "${1:-120}" -1 42 213 -112 ;;
refuse-screencast) answer_screencast "${1:-120}" -210 -112 ;;
input) load_env; exec /usr/bin/python3 "$here/gnome-input.py" "$@" ;;
screenshot) load_env; gnome-screenshot -f "${1:?FILE missing}" 2>/dev/null ;;
run) run_desktop --keep-failed start "$@" ;;
esac
