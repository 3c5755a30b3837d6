#!/usr/bin/env bash
# Screenshots of the popup and the heads-up notice on a headless desktop, light and dark, with and
# without a compositing manager (xcompmgr):  tools/panel-screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
demo=$build/tests/tools/sorvane-panel-demo
desktop=$(mktemp -d /tmp/sorvane-shots.XXXXXX)
backdrop_pid=
trap '[[ -n $backdrop_pid ]] && kill "$backdrop_pid"; "$here/headless-desktop.sh" stop "$desktop"; rm -rf "$desktop"' EXIT
"$here/headless-desktop.sh" start "$desktop" --size 1440x900x24
# shellcheck disable=SC1091
. "$desktop/env"
# A light-to-dark backdrop, so that black or see-through corners show against both.
convert -size 1440x900 gradient:'#f4f6f8'-'#23364d' "$desktop/backdrop.png"
display -geometry +0+0 -title backdrop "$desktop/backdrop.png" & backdrop_pid=$!
sleep 1

# shoot NAME ARGS...: runs the demo with ARGS, waits for its panel and saves the screen as NAME.png.
shoot() {
    local name=$1; shift
    "$demo" "$@" & local pid=$!
    sleep 2
    import -window root "$out/$name.png"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

payload='https://example.com/kampanya/2024/ilkbahar-indirimleri?utm_source=qr&utm_medium=afis&utm_campaign=cok-uzun-bir-kampanya-adi-burada&ref=son'
for compositor in none xcompmgr; do
    compositor_pid=
    if [[ $compositor == xcompmgr ]]; then
        xcompmgr & compositor_pid=$!
        sleep 1
    fi
    for theme in light dark; do
        flag=(); [[ $theme == dark ]] && flag=(--dark)
        shoot "popup-$theme-$compositor" "${flag[@]}" popup "$payload"
        shoot "popup-markup-$theme-$compositor" "${flag[@]}" popup '<b>kalın</b> <img src="x.png"> <a href="https://example.com">bağlantı</a>'
        shoot "notice-$theme-$compositor" "${flag[@]}" notice "Sorvane: Tarama açık" qrcode.viewfinder
    done
    [[ -n $compositor_pid ]] && { kill "$compositor_pid"; wait "$compositor_pid" 2>/dev/null || true; }
done
echo "screenshots in $out"
