#!/usr/bin/env bash
# A headless X11 desktop for tests and demos: Xvfb, a window manager (openbox, or the tiling manager i3),
# the trayer system tray and a private D-Bus session bus, with HOME and the XDG folders inside one scratch
# folder.
#
#   headless-desktop.sh start DIR [OPTIONS]     start; DIR/env holds the environment
#   headless-desktop.sh stop DIR                stop exactly what `start DIR` started
#   headless-desktop.sh run [OPTIONS] -- CMD    run CMD on a desktop of its own
#
# OPTIONS: --size WxHxD (default 2560x1440x24)   --no-tray   --wm openbox|i3 (default openbox)
# `. DIR/env` gives a client DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG folders.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=2560x1440x24
with_tray=1
wm=openbox

desktop_name=headless-desktop
wait_polls=400  # 20 s
wait_logs_hint=0
# shellcheck source-path=SCRIPTDIR source=desktop-session.sh
. "$here/desktop-session.sh"

start() {
    make_scratch
    [[ -x "$dir/xprobe" ]] || cc -O2 -o "$dir/xprobe" "$here/xprobe.c" -lxcb

    # Xvfb writes its display number to the pipe once it accepts clients.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 "$size" -nolisten tcp -noreset +extension RANDR \
        > "$dir/logs/xvfb.log" 2>&1 &
    remember xvfb $!
    local number
    read -r -t 20 number <&"$display_fd" || fail "Xvfb did not start (see $dir/logs/xvfb.log)"
    exec {display_fd}>&-

    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/runtime/bus" \
        > "$dir/logs/dbus.log" 2>&1 &
    remember dbus $!

    {
        echo "export DISPLAY=:$number"
        session_env "$dir/runtime/bus"
        cat <<ENV
export XDG_SESSION_TYPE=x11
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
ENV
    } > "$dir/env"
    # shellcheck disable=SC1091
    . "$dir/env"
    wait_for "the session bus" test -S "$dir/runtime/bus"

    start_window_manager

    if [[ $with_tray == 1 ]]; then
        trayer --SetDockType true --SetPartialStrut true --edge top --align right --widthtype request \
            --height 24 --transparent false --tint 0x303030 > "$dir/logs/trayer.log" 2>&1 &
        remember trayer $!
        wait_for "the system tray" "$dir/xprobe" "_NET_SYSTEM_TRAY_S0"
    fi
}

start_window_manager() {
    case $wm in
    openbox) openbox > "$dir/logs/openbox.log" 2>&1 & ;;
    i3)
        # No bar, no welcome or configuration wizard; windows without borders, so that a tiled window's
        # place is its frame's.
        cat > "$dir/config/i3.config" <<CONFIG
# i3 config file (v4)
font pango:DejaVu Sans 9
focus_follows_mouse no
default_border none
default_floating_border none
CONFIG
        i3 -c "$dir/config/i3.config" > "$dir/logs/i3.log" 2>&1 &
        ;;
    *) fail "unknown window manager $wm" ;;
    esac
    remember "$wm" $!
    wait_for "$wm" "$dir/xprobe" "WM_S0"
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    # Stop in reverse order of starting; each only if it is still the process that was started.
    end_started --listed
    rm -f "$dir/pids"
}

command=${1:-}; shift || true
case $command in
start | stop)
    dir=${1:?DIR missing}; shift
    ;;
run) dir=$(mktemp -d /tmp/sorvane-desktop.XXXXXX) ;;
*) sed -n '2,12p' "$0" >&2; exit 2 ;;
esac
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --no-tray) with_tray=0; shift ;;
    --wm) wm=$2; shift 2 ;;
    --) shift; break ;;
    *) fail "unknown option $1" ;;
    esac
done

case $command in
start) start ;;
stop) stop ;;
run) run_desktop start "$@" ;;
esac
