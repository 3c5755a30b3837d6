#!/usr/bin/env bash
# Capture figures: one frame's grab + reduction + idle test on headless desktops of three sizes, one look at
# a small code in a 4K screen's own pixels, then the CPU time `sorvane watch` uses on a 3840x2160 desktop
# over SECONDS (default 60) with a still screen and with a screen that changes every second.
#   bench/capture-bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
desktop=$here/../tools/headless-desktop.sh
seconds=${SECONDS_PER_RUN:-60}

for size in 1920x1080 2560x1440 3840x2160; do
    "$desktop" run --no-tray --size "${size}x24" -- \
        "$build/bench/sorvane-bench" --benchmark_filter='captureReduceAndIdleTest|idleTestOf1080p' 2>&1 | grep -E '^(capture|idle)'
done

# A second look on a 4K desktop: a code of 2 px modules shown where the benchmark reads the screen again,
# grabbed and searched.
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
cc -O2 -o "$pictures/show-picture" "$here/show-picture.c" -lxcb
qrencode -s 2 -m 4 -o "$pictures/code.png" "https://example.com/second-look"
convert "$pictures/code.png" -depth 8 BGRA:"$pictures/code.bgra"
read -r width height < <(identify -format '%w %h\n' "$pictures/code.png")
# shellcheck disable=SC2016  # expanded by the inner shell
"$desktop" run --no-tray --size 3840x2160x24 -- bash -c '
    "$1" "$2" "$3" "$4" 821 621 > /dev/null &
    sleep 1
    "$5" --benchmark_filter=secondLook 2>&1 | grep -E "^second"
    kill $!
' _ "$pictures/show-picture" "$pictures/code.bgra" "$width" "$height" "$build/bench/sorvane-bench"

# cpu_seconds PID: user + system CPU time of a process so far.
cpu_seconds() {
    awk -v tick="$(getconf CLK_TCK)" '{ split($0, a, ") "); split(a[2], f, " "); printf "%.2f", (f[12] + f[13]) / tick }' "/proc/$1/stat"
}

# measure LABEL: runs `sorvane watch` for $seconds on this desktop and prints its CPU time.
measure() {
    local log before after
    log=$(mktemp)
    "$build/src/sorvane" watch > /dev/null 2> "$log" &
    local pid=$!
    for _ in $(seq 1 200); do grep -q 'Ekran yakalama başladı' "$log" && break; sleep 0.1; done
    before=$(cpu_seconds "$pid")
    sleep "$seconds"
    after=$(cpu_seconds "$pid")
    kill -TERM "$pid"; wait "$pid" || true
    awk -v l="$1" -v b="$before" -v a="$after" -v s="$seconds" \
        'BEGIN { printf "sorvane watch, %s: %.2f s CPU in %d s = %.2f %% of one core\n", l, a - b, s, 100 * (a - b) / s }'
    rm -f "$log"
}

export -f cpu_seconds measure
export build seconds
# shellcheck disable=SC2016  # expanded by the inner shell
"$desktop" run --no-tray --size 3840x2160x24 -- bash -c '
    measure "3840x2160, still screen"
    xterm -geometry 60x8+400+300 -e "while :; do date +%T.%N; sleep 1; done" &
    clock=$!
    sleep 2
    measure "3840x2160, screen changing every second"
    kill $clock
'
