# shellcheck shell=bash disable=SC2154 # `here` is set by the script that sources this file
# Driving the running application on a headless X11 desktop, for the bench scripts (sourced, not run; the
# script sets `here` to the project's folder).

# Starts a headless 2560×1440 desktop for the bench NAME and enters its environment. Sets `desktop`, `work`
# (a folder for pictures), `app` (the application's process, once the script starts it), and `viewer` and
# `picture` (processes showing pictures); when the script ends, those processes and the desktop are stopped.
start_bench_desktop() {
    desktop=$(mktemp -d "/tmp/sorvane-$1.XXXXXX")
    app='' viewer='' picture=''
    trap stop_bench_desktop EXIT
    "$here/tools/headless-desktop.sh" start "$desktop" --size 2560x1440x24
    # shellcheck disable=SC1091
    . "$desktop/env"
    work=$desktop/work
    mkdir -p "$work"
}

stop_bench_desktop() {
    if [[ -n $viewer ]]; then kill "$viewer" 2>/dev/null || true; fi
    if [[ -n $picture ]]; then kill "$picture" 2>/dev/null || true; fi
    if [[ -n $app ]] && kill "$app" 2>/dev/null; then wait "$app" 2>/dev/null || true; fi
    "$here/tools/headless-desktop.sh" stop "$desktop"
    rm -rf "$desktop"
}

popup_window() { xdotool search --onlyvisible --name '^QR Bulundu$' 2>/dev/null | head -1 || true; }

# Waits for a popup and prints its window; exits the script when none comes.
wait_for_popup() {
    local window=
    for _ in $(seq 1 1000); do window=$(popup_window); [[ -n $window ]] && break; sleep 0.01; done
    [[ -n $window ]] || { echo "$(basename "$0"): no popup" >&2; exit 1; }
    echo "$window"
}

# Clicks the popup's "Dismiss" button, at the right end of its bottom row, and waits for it to go. The
# pointer then leaves, as the next popup would keep its place free while the pointer stays there.
dismiss_popup() {
    local window=$1 X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $(( X + WIDTH - 16 - 24 )) $(( Y + HEIGHT - 16 - 10 )) click 1 mousemove 0 0
    for _ in $(seq 1 200); do [[ -z $(popup_window) ]] && return 0; sleep 0.02; done
    echo "$(basename "$0"): the popup did not go away" >&2; exit 1
}

# Shows a picture in a window at the top-left (ImageMagick's display), replacing the one before once it is
# on screen.
shown=0
show_on_root() {
    local previous=$viewer
    shown=$(( shown + 1 ))
    display -title "shown$shown" -geometry +0+0 "$1" &
    viewer=$!
    for _ in $(seq 1 500); do
        [[ -n $(xdotool search --onlyvisible --name "^shown$shown\$" 2>/dev/null) ]] && break
        sleep 0.01
    done
    if [[ -n $previous ]]; then kill "$previous" 2>/dev/null || true; fi
}

# TEXT → $work/still.png with a code of that text (and the time, so each is new) on it.
code_screen() {
    qrencode -s 6 -o "$work/code.png" "$1 $(date +%N)"
    convert "$work/still.png" "$work/code.png" -geometry +300+300 -composite "$work/screen.png"
    echo "$work/screen.png"
}
