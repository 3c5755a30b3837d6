# Driving the running application on a headless X11 desktop, for the bench scripts (sourced, not run).
# The script that sources it sets `work` (a folder for pictures) and `viewer=` (the picture on screen), and
# kills "$viewer" when it ends.

popup_window() { xdotool search --onlyvisible --name '^QR Bulundu$' 2>/dev/null | head -1 || true; }

# Waits for a popup and prints its window; exits the script when none comes.
wait_for_popup() {
    local window=
    for _ in $(seq 1 1000); do window=$(popup_window); [[ -n $window ]] && break; sleep 0.01; done
    [[ -n $window ]] || { echo "$(basename "$0"): no popup" >&2; exit 1; }
    echo "$window"
}

# Clicks the popup's "Dismiss" button, at the right end of its bottom row, and waits for it to go.
dismiss_popup() {
    local window=$1 X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $(( X + WIDTH - 16 - 24 )) $(( Y + HEIGHT - 16 - 10 )) click 1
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
    [[ -n $previous ]] && kill "$previous" 2>/dev/null || true
}

# TEXT → $work/still.png with a code of that text (and the time, so each is new) on it.
code_screen() {
    qrencode -s 6 -o "$work/code.png" "$1 $(date +%N)"
    convert "$work/still.png" "$work/code.png" -geometry +300+300 -composite "$work/screen.png"
    echo "$work/screen.png"
}
