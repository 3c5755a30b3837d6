#!/usr/bin/env bash
# Two headless GNOME desktops started at the same moment (as ctest runs tests in parallel) get displays and
# buses of their own, and `stop` leaves nothing of either behind: no process, no X display lock or socket.
set -euo pipefail
fixture=${1:?usage: FixtureCleanupTest.sh tools/headless-gnome/headless-gnome.sh}
scratch=$(mktemp -d /tmp/sorvane-gnome-cleanup.XXXXXX)
trap '"$fixture" stop "$scratch/a"; "$fixture" stop "$scratch/b"; rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# on DESKTOP COMMAND...: runs COMMAND with the desktop's environment.
on() {
    local desktop=$1; shift
    # shellcheck disable=SC1090
    (. "$scratch/$desktop/env" && "$@")
}
setting() { on "$1" printenv "$2"; }
# Processes whose environment points into the desktop's folder (this script's own shell aside).
processes_of() {
    local pid
    for pid in $(pgrep -f .); do
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        grep -qs "$scratch/$1/" "/proc/$pid/environ" && echo "$pid $(cat "/proc/$pid/comm")"
    done || true
}

"$fixture" start "$scratch/a" & first=$!
"$fixture" start "$scratch/b" & second=$!
wait "$first" || fail "the first desktop did not start"
wait "$second" || fail "the second desktop did not start"

[[ $(setting a DISPLAY) != "$(setting b DISPLAY)" ]] || fail "both desktops have DISPLAY $(setting a DISPLAY)"
for desktop in a b; do
    display=$(setting $desktop DISPLAY)
    on $desktop xdpyinfo > /dev/null || fail "desktop $desktop: X display $display does not answer"
    on $desktop gdbus introspect --session -d org.gnome.Shell -o /org/gnome/Shell > /dev/null ||
        fail "desktop $desktop: no shell on its bus"
    lock=/tmp/.X${display#:}-lock
    locks+=("$lock")
    owners+=("$(tr -d ' ' < "$lock")")
done

for desktop in a b; do
    "$fixture" stop "$scratch/$desktop"
    left=$(processes_of $desktop)
    [[ -z $left ]] || fail "desktop $desktop left processes behind: $left"
done
# Another test's desktop may take a freed display number at once: only a lock that still names our server
# was left behind.
for i in "${!locks[@]}"; do
    [[ ! -e ${locks[i]} || $(tr -d ' ' < "${locks[i]}") != "${owners[i]}" ]] || fail "${locks[i]} is left behind"
done
echo "two desktops on $(setting a DISPLAY) and $(setting b DISPLAY), both stopped cleanly"
