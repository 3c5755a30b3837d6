#!/usr/bin/env bash
# CPU time of watching on Wayland: the capture of a changing 2560x1440 screen on the headless Wayland desktop.
#   bench/wayland-capture-cpu.sh BUILD_DIR [SECONDS [WxH]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?BUILD_DIR missing}
cmake --build "$build" --target sorvane-wayland-capture-cpu >/dev/null
exec "$here/../tools/headless-wayland/headless-wayland.sh" run --size "${3:-2560x1440}" -- \
    "$build/bench/sorvane-wayland-capture-cpu" "${2:-60}"
