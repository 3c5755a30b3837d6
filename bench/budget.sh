#!/usr/bin/env bash
# The running application's budget on a headless 2560×1440 X11 desktop (tools/headless-desktop.sh):
#   - time from launch to the tray icon docked in the tray;
#   - resident memory after start, while watching a changing screen, and before/after many popups;
#   - CPU time of watching a still screen and a changing screen, extrapolated to one hour;
#   - CPU share and resident memory while the whole screen changes every 0.3 s (after a warm-up);
#   - time from a code appearing on screen to its popup (median and p95).
#
#   bench/budget.sh [BUILD_DIR] [--minutes N] [--popups N] [--trials N] [--still-seconds N]
#                   [--busy-seconds N]
# Defaults: build, 10 minutes of a changing screen, 500 popups, 50 latency trials, 60 s of a still screen,
# 60 s of a screen changing every 0.3 s (after 10 s of warm-up).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=build
minutes=10
popups=500
trials=50
still_seconds=60
busy_seconds=60
while [[ $# -gt 0 ]]; do
    case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --popups) popups=$2; shift 2 ;;
    --trials) trials=$2; shift 2 ;;
    --still-seconds) still_seconds=$2; shift 2 ;;
    --busy-seconds) busy_seconds=$2; shift 2 ;;
    -*) echo "budget: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
sorvane=$(cd "$build" && pwd)/src/sorvane
[[ -x $sorvane ]] || { echo "budget: $sorvane is missing; build first" >&2; exit 1; }

# shellcheck source=bench/app-on-desktop.sh
. "$here/bench/app-on-desktop.sh"
start_bench_desktop budget
cc -O2 -o "$work/show-picture" "$here/bench/show-picture.c" -lxcb
cc -O2 -o "$work/flip-pictures" "$here/bench/flip-pictures.c" -lxcb

now_ms() { date +%s%3N; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
ticks_per_second=$(getconf CLK_TCK)
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }
# CPU seconds per hour from TICKS of CPU time over SECONDS of wall time, and the share of one core.
per_hour() {
    awk -v t="$1" -v s="$2" -v hz="$ticks_per_second" \
        'BEGIN { printf "%.1f s of CPU per hour (%.2f %% of one core)", t / hz * 3600 / s, t / hz / s * 100 }'
}
# The value at quantile Q of the numbers on stdin.
quantile() { sort -n | awk -v q="$1" '{ v[NR] = $1 } END { i = int(q * NR + 0.999); if (i < 1) i = 1; print v[i] }'; }

# The tray icon is ours once trayer's "panel" window holds a window of this process.
icon_docked() {
    local panel window
    panel=$(xdotool search --name '^panel$' 2>/dev/null | head -1) || return 1
    [[ -n $panel ]] || return 1
    for window in $(xwininfo -tree -id "$panel" | awk '/^ +0x/ { print $1 }'); do
        xprop -id "$window" _NET_WM_PID 2>/dev/null | grep -qw "$app" && return 0
    done
    return 1
}

# Screens: a plain one, a few different full-size pictures for a changing screen, codes for popups.
convert -size 2560x1440 xc:'#d8d8d8' "$work/still.png"
for i in 0 1 2 3; do
    convert -size 2560x1440 "gradient:hsb($((i * 90)),60%,80%)-hsb($((i * 90 + 45)),60%,40%)" \
        -pointsize 64 -fill black -annotate +200+400 "Ekran $i: değişen içerik" "$work/change$i.png"
    convert "$work/change$i.png" -depth 8 BGRA:"$work/change$i.bgra"
done
show_on_root "$work/still.png"

echo "== launch"
start=$(now_ms)
"$sorvane" 2> "$work/app.log" &
app=$!
for _ in $(seq 1 1000); do icon_docked && break; sleep 0.01; done
icon_docked || { echo "budget: the tray icon did not dock" >&2; exit 1; }
echo "launch to tray icon: $(( $(now_ms) - start )) ms"
sleep 3
echo "resident after start: $(mb "$(rss_kb)")"

"$sorvane" start
for _ in $(seq 1 200); do grep -q 'Ekran yakalama başladı' "$work/app.log" && break; sleep 0.05; done
sleep 2
echo "== still screen, ${still_seconds} s"
ticks=$(cpu_ticks); t0=$(now_ms)
sleep "$still_seconds"
echo "watching a still screen: $(per_hour $(( $(cpu_ticks) - ticks )) "$(( ($(now_ms) - t0) / 1000 ))")"

echo "== busy screen, ${busy_seconds} s (a new picture every 0.3 s, after 10 s of warm-up)"
"$work/flip-pictures" 300 2560 1440 "$work"/change[0-3].bgra &
picture=$!
sleep 10
ticks=$(cpu_ticks); t0=$(now_ms); end=$(( t0 + busy_seconds * 1000 ))
rss_first=$(rss_kb); rss_most=$rss_first
while (( $(now_ms) < end )); do
    sleep 0.5
    rss=$(rss_kb); (( rss > rss_most )) && rss_most=$rss
done
echo "watching a busy screen: $(per_hour $(( $(cpu_ticks) - ticks )) "$(awk -v ms=$(( $(now_ms) - t0 )) 'BEGIN { print ms / 1000 }')")"
echo "resident while busy: first $(mb "$rss_first"), most $(mb "$rss_most"), last $(mb "$(rss_kb)")"
kill "$picture"; wait "$picture" 2>/dev/null || true; picture=

if (( minutes > 0 )); then
    echo "== changing screen, ${minutes} min (a new picture every 0.5 s)"
    ticks=$(cpu_ticks); t0=$(now_ms); end=$(( t0 + minutes * 60000 ))
    rss_first=$(rss_kb); rss_most=$rss_first
    i=0
    while (( $(now_ms) < end )); do
        show_on_root "$work/change$(( i % 4 )).png"; i=$(( i + 1 ))
        sleep 0.5
        rss=$(rss_kb); (( rss > rss_most )) && rss_most=$rss
    done
    seconds=$(( ($(now_ms) - t0) / 1000 ))
    echo "watching a changing screen: $(per_hour $(( $(cpu_ticks) - ticks )) "$seconds")"
    echo "resident while watching: first $(mb "$rss_first"), most $(mb "$rss_most"), last $(mb "$(rss_kb)")"
fi

echo "== code to popup, $trials trials"
# The code is put on the screen by show-picture, which tells the moment the X server painted it.
show_on_root "$work/still.png"
: > "$work/latency"
for n in $(seq 1 "$trials"); do
    qrencode -s 6 -o "$work/code.png" "bütçe $n $(date +%N)"
    read -r width height < <(identify -format '%w %h\n' "$work/code.png")
    convert "$work/code.png" -depth 8 BGRA:"$work/code.bgra"
    sleep "0.$(( RANDOM % 10 ))$(( RANDOM % 10 ))" # the code comes at any moment of capture's second
    "$work/show-picture" "$work/code.bgra" "$width" "$height" 300 300 > "$work/shown" &
    picture=$!
    window=
    for _ in $(seq 1 1000); do window=$(popup_window); [[ -n $window ]] && break; sleep 0.005; done
    popup_seen=$(now_ms)
    [[ -n $window && -s $work/shown ]] || { echo "budget: no popup in trial $n" >&2; exit 1; }
    echo $(( popup_seen - $(cat "$work/shown") )) >> "$work/latency"
    dismiss_popup "$window"
    kill "$picture"; wait "$picture" 2>/dev/null || true; picture=
done
echo "code to popup: median $(quantile 0.5 < "$work/latency") ms, p95 $(quantile 0.95 < "$work/latency") ms," \
    "most $(quantile 1 < "$work/latency") ms"

echo "== $popups popups"
# Settled figures are read once the screen has stood still for a moment; the most is read with a popup up.
sleep 3
rss_before=$(rss_kb); rss_most=$rss_before
for n in $(seq 1 "$popups"); do
    show_on_root "$(code_screen "bütçe p$n")"
    window=$(wait_for_popup)
    rss=$(rss_kb); (( rss > rss_most )) && rss_most=$rss
    dismiss_popup "$window"
    if (( n == popups / 2 )); then sleep 3; rss_half=$(rss_kb); fi
done
sleep 3
echo "resident around popups: settled before $(mb "$rss_before"), after half $(mb "${rss_half:-0}")," \
    "after all $(mb "$(rss_kb)"); most with a popup up $(mb "$rss_most")"
echo "popups shown: $(grep -c 'Popup gösterildi' "$work/app.log")"
grep -q 'Akış hatayla durdu' "$work/app.log" && echo "budget: the stream failed, see the log" >&2
exit 0
