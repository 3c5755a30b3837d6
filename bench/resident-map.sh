#!/usr/bin/env bash
# Where the running application's resident memory lies, on a headless 2560×1440 X11 desktop
# (tools/headless-desktop.sh): the resident totals and the largest mappings (/proc/PID/smaps summed per
# file, with the heap and the anonymous mappings apart) after start, while watching a still screen and a
# screen that changes every 0.3 s, with a popup on screen, after N more popups, and after watching stopped.
#
#   bench/resident-map.sh [BUILD_DIR] [--popups N] [--top N] [--keep DIR]
# Defaults: build, 20 popups, the 12 largest mappings. --keep DIR keeps each stage's smaps in DIR.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=build
popups=20
top=12
keep=
while [[ $# -gt 0 ]]; do
    case $1 in
    --popups) popups=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -*) echo "resident-map: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
sorvane=$(cd "$build" && pwd)/src/sorvane
[[ -x $sorvane ]] || { echo "resident-map: $sorvane is missing; build first" >&2; exit 1; }
[[ -n $keep ]] && mkdir -p "$keep" && keep=$(cd "$keep" && pwd)

# shellcheck source=bench/app-on-desktop.sh
. "$here/bench/app-on-desktop.sh"
start_bench_desktop resident
cc -O2 -o "$work/flip-pictures" "$here/bench/flip-pictures.c" -lxcb

# The totals of /proc/PID/status, then the largest mappings summed per name: resident and anonymous kB.
stage() {
    local name=$1
    echo "== $name"
    awk '/^(VmRSS|VmHWM|RssAnon|RssFile|RssShmem):/ { printf "  %-9s %7.1f MB\n", $1, $2 / 1024 }' \
        "/proc/$app/status"
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; next }
        /^Rss:/ { rss[name] += $2 }
        /^Anonymous:/ { anon[name] += $2 }
        END { for (n in rss) if (rss[n] > 0) printf "%8d kB %8d kB anon  %s\n", rss[n], anon[n], n }
    ' "/proc/$app/smaps" | sort -rn | awk -v n="$top" 'NR <= n'
    [[ -n $keep ]] && cp "/proc/$app/smaps" "$keep/$name.smaps"
    return 0
}

convert -size 2560x1440 xc:'#d8d8d8' "$work/still.png"

show_on_root "$work/still.png"
"$sorvane" 2> "$work/app.log" &
app=$!
sleep 5
stage after-start

"$sorvane" start
for _ in $(seq 1 200); do grep -q 'Ekran yakalama başladı' "$work/app.log" && break; sleep 0.05; done
sleep 5
stage watching-still

for i in 0 1 2 3; do
    convert -size 2560x1440 "gradient:hsb($((i * 90)),60%,80%)-hsb($((i * 90 + 45)),60%,40%)" -depth 8 BGRA:"$work/busy$i.bgra"
done
"$work/flip-pictures" 300 2560 1440 "$work"/busy[0-3].bgra &
picture=$!
sleep 15
stage watching-busy
kill "$picture"; wait "$picture" 2>/dev/null || true; picture=
show_on_root "$work/still.png"

show_on_root "$(code_screen "yerleşik bellek 0")"
window=$(wait_for_popup)
sleep 1
stage popup-on-screen
dismiss_popup "$window"

for n in $(seq 1 "$popups"); do
    show_on_root "$(code_screen "yerleşik bellek $n")"
    dismiss_popup "$(wait_for_popup)"
done
show_on_root "$work/still.png"
sleep 3
stage "after-$((popups + 1))-popups"

"$sorvane" stop
sleep 3
stage stopped
