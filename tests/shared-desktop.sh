#!/usr/bin/env bash
# One headless desktop that several ctest entries share (a CTest fixture), so that a heavy desktop starts once
# instead of once per entry:
#   shared-desktop.sh start SCRIPT DIR [OPTIONS]   starts SCRIPT's desktop (tools/headless-*/headless-*.sh) in
#                                                  DIR, after stopping what an interrupted run left there
#   shared-desktop.sh run DIR -- CMD...            runs CMD with the desktop's environment
#   shared-desktop.sh stop SCRIPT DIR              stops the desktop; DIR stays, with its logs, until the next start
set -euo pipefail

command=${1:-}
case $command in
start)
    script=${2:?SCRIPT missing} dir=${3:?DIR missing}
    shift 3
    "$script" stop "$dir" || true
    rm -rf "$dir"
    mkdir -p "$dir"
    # The desktop's processes outlive this script: they write to a file, not to ctest's pipe, which ctest
    # would wait on.
    if ! "$script" start "$dir" "$@" > "$dir.start.log" 2>&1; then
        cat "$dir.start.log" >&2
        exit 1
    fi
    ;;
run)
    dir=${2:?DIR missing}
    [[ ${3:-} == -- ]] || { echo "shared-desktop.sh: run DIR -- CMD..." >&2; exit 2; }
    shift 3
    # shellcheck disable=SC1091
    . "$dir/env"
    exec "$@"
    ;;
stop)
    exec "${2:?SCRIPT missing}" stop "${3:?DIR missing}"
    ;;
*)
    sed -n '2,8p' "$0" >&2
    exit 2
    ;;
esac
