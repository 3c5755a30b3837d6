#!/usr/bin/env bash
# CPU time (and resident memory at the end) of `sorvane watch` on the headless Wayland desktop (ScreenCast
# portal + PipeWire) over SECONDS
# (default 60): with a still screen, and with a screen that changes ten times a second. Also what the portal's
# screen-cast back end (xdg-desktop-portal-wlr, which copies the output for us) spent meanwhile.
#   bench/wayland-watch-cpu.sh [BUILD_DIR [SECONDS [WxH]]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
export build seconds=${2:-60}
cmake --build "$build" --target sorvane >/dev/null

# cpu_seconds PID: user + system CPU time of a process so far.
cpu_seconds() {
    awk -v tick="$(getconf CLK_TCK)" '{ split($0, a, ") "); split(a[2], f, " "); printf "%.2f", (f[12] + f[13]) / tick }' "/proc/$1/stat"
}

# measure LABEL: runs `sorvane watch` for $seconds on this desktop and prints its CPU time.
measure() {
    local log pid portal before after portal_before portal_after resident
    log=$(mktemp)
    "$build/src/sorvane" watch > /dev/null 2> "$log" &
    pid=$!
    for _ in $(seq 1 300); do grep -q 'Ekran yakalama başladı' "$log" && break; sleep 0.1; done
    grep -q 'Ekran yakalama başladı' "$log" || { cat "$log" >&2; exit 1; }
    portal=$(awk '$1 == "xdg-desktop-portal-wlr" { print $2 }' "$SORVANE_WAYLAND_DESKTOP/pids")
    before=$(cpu_seconds "$pid"); portal_before=$(cpu_seconds "$portal")
    sleep "$seconds"
    after=$(cpu_seconds "$pid"); portal_after=$(cpu_seconds "$portal")
    resident=$(awk '/^VmRSS:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$pid/status")
    kill -TERM "$pid"; wait "$pid" || true
    awk -v l="$1" -v b="$before" -v a="$after" -v pb="$portal_before" -v pa="$portal_after" -v s="$seconds" \
        -v r="$resident" \
        'BEGIN { printf "sorvane watch, %s: %.2f s CPU in %d s = %.2f %% of one core (portal back end: %.2f %%), resident %s\n",
                 l, a - b, s, 100 * (a - b) / s, 100 * (pa - pb) / s, r }'
    rm -f "$log"
}

# change_screen: a new background colour ten times a second, until killed.
change_screen() {
    local colours=("#205080" "#802050" "#508020") turn=0
    while :; do
        swaymsg output HEADLESS-1 bg "${colours[turn % 3]}" solid_color > /dev/null
        turn=$((turn + 1))
        sleep 0.1
    done
}

export -f cpu_seconds measure change_screen
size=${3:-2560x1440}
export size
# shellcheck disable=SC2016  # expanded by the inner shell
exec "$here/../tools/headless-wayland/headless-wayland.sh" run --size "$size" -- bash -c '
    measure "$size, still screen"
    change_screen &
    changer=$!
    measure "$size, screen changing ten times a second"
    kill $changer
'
