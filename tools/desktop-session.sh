# shellcheck shell=bash
# What the headless desktops (headless-desktop.sh, headless-wayland, headless-kde, headless-gnome) share: the
# scratch folder and its environment, a private bus, PipeWire, waiting for each step, stopping exactly what was
# started, and the `run` verb. Sourced by each of them; before sourcing, a script sets
#   desktop_name    the prefix of its messages (headless-kde)
#   wait_polls      how often wait_for polls (every 0.05 s) before it gives up, or
#   wait_seconds    instead, how many seconds it waits at most
#   wait_watch      1: wait_for fails at once when a started process (but one named in wait_unwatched) ended
#   wait_verb       the word for that ("ended")
#   wait_logs_hint  1: a failed wait names the logs folder
# and `dir`, the scratch folder, is set before any of these runs. Its pids file lists "NAME PID" for each
# started process; logs/ holds their output.

fail() { echo "${desktop_name:?}: $*" >&2; exit 1; }

# Called with a step's name once it is done; a script may define its own.
step_done() { :; }

# The first started process that no longer runs, if any.
first_ended() {
    local name pid
    while read -r name pid; do
        [[ " ${wait_unwatched:-} " == *" $name "* ]] || kill -0 "$pid" 2>/dev/null || { echo "$name"; return; }
    done < "$dir/pids"
}

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds, within the limits above.
wait_for() {
    local what=$1 polls=0 deadline=$((SECONDS + ${wait_seconds:-0})) ended hint=""; shift
    [[ ${wait_logs_hint:-1} == 0 ]] || hint=" (logs in $dir/logs)"
    while if [[ -n ${wait_seconds:-} ]]; then ((SECONDS < deadline)); else ((polls++ < ${wait_polls:?})); fi; do
        "$@" >/dev/null 2>&1 && { step_done "$what"; return 0; }
        if [[ ${wait_watch:-0} == 1 ]]; then
            ended=$(first_ended)
            [[ -z $ended ]] || fail "$ended ${wait_verb:-ended} while waiting for $what$hint"
        fi
        sleep 0.05
    done
    fail "timed out waiting for $what$hint"
}

remember() { echo "$1 $2" >> "$dir/pids"; }

# Makes $dir (absolute from here on) the scratch folder of a desktop about to start: HOME, the XDG folders,
# logs/ and an empty pids file.
make_scratch() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [[ -e "$dir/pids" ]] && fail "$dir already holds a desktop; stop it first"
    : > "$dir/pids"
    mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/state" "$dir/cache" "$dir/logs"
    # shellcheck disable=SC2174  # $dir exists already
    mkdir -m 700 -p "$dir/runtime"
}

# The lines of DIR/env every desktop has: the session bus at SOCKET, HOME and the XDG folders.
session_env() {
    cat <<ENV
export DBUS_SESSION_BUS_ADDRESS=unix:path=$1
export HOME=$dir/home
export XDG_CONFIG_HOME=$dir/config
export XDG_DATA_HOME=$dir/data
export XDG_STATE_HOME=$dir/state
export XDG_CACHE_HOME=$dir/cache
export XDG_RUNTIME_DIR=$dir/runtime
ENV
}

# bus_config TYPE SOCKET SERVICE_DIR: a bus of TYPE that listens on SOCKET, lets anyone own and call anything,
# and activates only what SERVICE_DIR holds.
bus_config() {
    cat <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>unix:path=$2</listen>
  <servicedir>$3</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
}

# bus_services NAME...: the host's D-Bus services of these names, the only ones $dir/services offers.
bus_services() {
    local service
    mkdir -p "$dir/services"
    for service in "$@"; do cp "/usr/share/dbus-1/services/$service.service" "$dir/services/"; done
}

# start_bus NAME CONFIG [LOG]: a dbus-daemon with that configuration, logged to logs/LOG.log (NAME.log).
start_bus() {
    dbus-daemon --config-file="$2" --nofork --nopidfile > "$dir/logs/${3:-$1}.log" 2>&1 &
    remember "$1" $!
}

# bus_has_name NAME [ADDRESS]: asks the bus itself (the session bus by default), so that waiting never
# activates the service.
bus_has_name() {
    dbus-send --bus="${2:-$DBUS_SESSION_BUS_ADDRESS}" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

portal_offers() {
    bus_has_name org.freedesktop.portal.Desktop &&
        gdbus introspect --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop |
        grep -q "interface org.freedesktop.portal.$1 "
}

# start_portal_frontend [INTERFACE...]: xdg-desktop-portal with only the back ends in $dir/portals, once it
# offers ScreenCast and each INTERFACE named. Back ends and XDG_CURRENT_DESKTOP are the caller's.
start_portal_frontend() {
    XDG_DESKTOP_PORTAL_DIR="$dir/portals" /usr/libexec/xdg-desktop-portal -v \
        > "$dir/logs/xdg-desktop-portal.log" 2>&1 &
    remember xdg-desktop-portal $!
    local interface
    for interface in ScreenCast "$@"; do wait_for "the $interface portal" portal_offers "$interface"; done
}

pipewire_has_client() { pw-cli ls Client | grep -qi "$1"; }

# PipeWire on $XDG_RUNTIME_DIR, with WirePlumber as its session manager.
start_pipewire() {
    pipewire > "$dir/logs/pipewire.log" 2>&1 &
    remember pipewire $!
    wait_for "PipeWire" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    wireplumber > "$dir/logs/wireplumber.log" 2>&1 &
    remember wireplumber $!
    wait_for "WirePlumber" pipewire_has_client wireplumber
}

# The process and every process below it, deepest first.
with_descendants() {
    local child
    for child in $(pgrep -P "$1" || true); do with_descendants "$child"; done
    echo "$1"
}

# end_all PID...: asks each to end, and kills whichever has not ended 5 s later.
end_all() {
    local pid
    for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
    for pid in "$@"; do
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    done
}

# end_started --listed|--with-descendants: ends the remembered processes in reverse order of starting: just
# those, or those still running each with whatever it started (bus-activated services and the like).
end_started() {
    local pid victims=()
    while read -r _ pid; do
        if [[ $1 == --with-descendants ]]; then
            kill -0 "$pid" 2>/dev/null || continue
            mapfile -t -O "${#victims[@]}" victims < <(with_descendants "$pid")
        else
            victims+=("$pid")
        fi
    done < <(tac "$dir/pids")
    end_all "${victims[@]}"
}

# run_desktop [--keep-failed] START CMD...: runs START, then CMD with the desktop's environment, and stops the
# desktop (the script's `stop`) when the script exits, removing its folder (with --keep-failed only after
# success; otherwise it is kept for its logs).
run_desktop() {
    if [[ $1 == --keep-failed ]]; then
        shift
        # shellcheck disable=SC2154  # status is assigned in the trap itself
        trap 'status=$?; stop; [[ $status -eq 0 ]] && rm -rf "$dir" || echo "$desktop_name: kept $dir" >&2' EXIT
    else
        trap 'stop; rm -rf "$dir"' EXIT
    fi
    "$1"; shift
    # shellcheck disable=SC1091
    . "$dir/env"
    "$@"
}
