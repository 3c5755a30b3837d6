#!/usr/bin/env bash
# A headless X11 desktop for tests and demos: Xvfb, openbox, the trayer system tray and a private D-Bus
# session bus, with HOME and the XDG folders inside one scratch folder.
#
#   headless-desktop.sh start DIR [--size WxHxD] [--no-tray]   start; DIR/env holds the environment
#   headless-desktop.sh stop DIR                                stop exactly what `start DIR` started
#   headless-desktop.sh run [--size WxHxD] [--no-tray] -- CMD   run CMD on a desktop of its own
#
# `. DIR/env` gives a client DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG folders.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=2560x1440x24
with_tray=1

fail() { echo "headless-desktop: $*" >&2; exit 1; }

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds, 20 s at most.
wait_for() {
    local what=$1; shift
    for _ in $(seq 1 400); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "timed out waiting for $what"
}

remember() { echo "$1 $2" >> "$dir/pids"; }

start() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [[ -e "$dir/pids" ]] && fail "$dir already holds a desktop; stop it first"
    : > "$dir/pids"
    mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/state" "$dir/cache" "$dir/logs"
    mkdir -m 700 -p "$dir/runtime"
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

    cat > "$dir/env" <<ENV
export DISPLAY=:$number
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/runtime/bus
export HOME=$dir/home
export XDG_CONFIG_HOME=$dir/config
export XDG_DATA_HOME=$dir/data
export XDG_STATE_HOME=$dir/state
export XDG_CACHE_HOME=$dir/cache
export XDG_RUNTIME_DIR=$dir/runtime
export XDG_SESSION_TYPE=x11
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
ENV
    # shellcheck disable=SC1091
    . "$dir/env"
    wait_for "the session bus" test -S "$dir/runtime/bus"

    openbox > "$dir/logs/openbox.log" 2>&1 &
    remember openbox $!
    wait_for "openbox" "$dir/xprobe" "WM_S0"

    if [[ $with_tray == 1 ]]; then
        trayer --SetDockType true --SetPartialStrut true --edge top --align right --widthtype request \
            --height 24 --transparent false --tint 0x303030 > "$dir/logs/trayer.log" 2>&1 &
        remember trayer $!
        wait_for "the system tray" "$dir/xprobe" "_NET_SYSTEM_TRAY_S0"
    fi
}

stop() {
    [[ -f "$dir/pids" ]] || return 0
    local name pid
    # Stop in reverse order of starting; each only if it is still the process that was started.
    tac "$dir/pids" | while read -r name pid; do
        kill "$pid" 2>/dev/null || true
    done
    tac "$dir/pids" | while read -r name pid; do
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
run) dir=$(mktemp -d /tmp/sorvane-desktop.XXXXXX) ;;
*) sed -n '2,9p' "$0" >&2; exit 2 ;;
esac
while [[ $# -gt 0 ]]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --no-tray) with_tray=0; shift ;;
    --) shift; break ;;
    *) fail "unknown option $1" ;;
    esac
done

case $command in
start) start ;;
stop) stop ;;
run)
    trap 'stop; rm -rf "$dir"' EXIT
    start
    "$@"
    ;;
esac
