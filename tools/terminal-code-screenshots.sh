#!/usr/bin/env bash
# Screenshots of QR codes printed with block characters by `qrencode -t UTF8/ANSIUTF8` in real terminals
# (xterm, rxvt-unicode, alacritty, kitty, Konsole, and xfce4-terminal for the VTE terminals) on a headless
# X11 desktop, in several fonts, sizes and themes: the
# detector's test pictures of terminal codes.
#
#   terminal-code-screenshots.sh OUTDIR
#
# Writes OUTDIR/NAME.png (the terminal window, grey, 8 bit) and OUTDIR/codes.tsv (NAME.png, a tab, the
# payload with its newlines written as \n). Needs xterm, rxvt-unicode, alacritty, kitty, konsole,
# xfce4-terminal, xdotool, imagemagick, xfonts-base and fonts-liberation2.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:?usage: terminal-code-screenshots.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [[ -z ${SCREENSHOT_DESKTOP:-} ]]; then
    exec "$here/headless-desktop.sh" run --size 1920x1080x24 --no-tray -- \
        env SCREENSHOT_DESKTOP=1 "${BASH_SOURCE[0]}" "$out"
fi

wifi='WIFI:T:WPA;S:Ev-Agi-5G;P:correct-horse-battery-staple;;'
totp='otpauth://totp/Sorvane:ayse@example.org?secret=JBSWY3DPEHPK3PXPJBSWY3DP&issuer=Sorvane'
short='https://example.org/k/7'
wireguard='[Interface]
PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=
Address = 10.8.0.2/32
DNS = 10.8.0.1

[Peer]
PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=
Endpoint = vpn.example.org:51820
AllowedIPs = 0.0.0.0/0'

: > "$out/codes.tsv"

# shot NAME PAYLOAD QRENCODE-TYPE MARGIN TERMINAL ARGS...: prints the code in the terminal and takes its
# window once the code is drawn.
shot() {
    local name=$1 payload=$2 type=$3 margin=$4 terminal=$5
    shift 5
    local title="code-$name"
    printf '%s' "$payload" > "$out/.payload"
    # As typed at a prompt: the command's line lies right above the code.
    local show="clear; echo '~\$ qrencode -t $type -m $margin < kod.txt'; qrencode -t $type -m $margin -r '$out/.payload'; sleep 60"
    case $terminal in
    xterm) xterm -T "$title" "$@" -e sh -c "$show" & ;;
    urxvt) urxvt -title "$title" "$@" -e sh -c "$show" & ;;
    alacritty) LIBGL_ALWAYS_SOFTWARE=1 alacritty -t "$title" "$@" -e sh -c "$show" & ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty -T "$title" -o remember_window_size=no "$@" sh -c "$show" & ;;
    konsole)
        konsole --separate --hide-menubar --hide-tabbar -p "LocalTabTitleFormat=$title" "$@" \
            -e sh -c "$show" 2> /dev/null &
        ;;
    xfce4-terminal)
        xfce4-terminal --disable-server -T "$title" --hide-menubar --hide-toolbar --hide-scrollbar "$@" \
            -x sh -c "$show" 2> /dev/null &
        ;;
    esac
    local pid=$!
    # Konsole adds its own name to the title.
    local titled="^$title( |\$)"
    xdotool search --sync --name "$titled" > /dev/null
    sleep 3
    # Some terminals replace their first window once their renderer is up: the last one holds the code.
    local window
    window=$(xdotool search --name "$titled" | tail -1)
    import -window "$window" -colorspace Gray -depth 8 "png8:$out/$name.png"
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    printf '%s\t%s\n' "$name.png" "$(printf '%s' "$payload" | sed ':a;N;$!ba;s/\n/\\n/g')" >> "$out/codes.tsv"
}

# xfce4-terminal takes its colours from its settings file only.
xfce_colours() {
    mkdir -p "$XDG_CONFIG_HOME/xfce4/terminal"
    printf '[Configuration]\nColorForeground=%s\nColorBackground=%s\nColorUseTheme=FALSE\n' "$1" "$2" \
        > "$XDG_CONFIG_HOME/xfce4/terminal/terminalrc"
}

dark=(-bg '#1e1e1e' -fg '#d4d4d4')
light=(-bg '#ffffff' -fg '#202020')

shot xterm-dejavu11-dark-utf8-m1 "$wifi" UTF8 1 xterm -geometry 60x30 -fa 'DejaVu Sans Mono' -fs 11 "${dark[@]}"
shot xterm-dejavu9-dark-ansi "$totp" ANSIUTF8 2 xterm -geometry 70x34 -fa 'DejaVu Sans Mono' -fs 9 "${dark[@]}"
shot xterm-liberation12-light-ansi-m1 "$short" ANSIUTF8 1 xterm -geometry 40x20 -fa 'Liberation Mono' -fs 12 "${light[@]}"
shot xterm-liberation10-light-utf8-m1 "$wifi" UTF8 1 xterm -geometry 60x30 -fa 'Liberation Mono' -fs 10 "${light[@]}"
shot xterm-fixed-dark-utf8 "$wireguard" UTF8 2 xterm -geometry 80x44 -fn '-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1' "${dark[@]}"
shot xterm-fixed-light-ansi-m1 "$totp" ANSIUTF8 1 xterm -geometry 70x34 -fn '-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1' "${light[@]}"
shot urxvt-dejavu14-dark-ansi-m1 "$wireguard" ANSIUTF8 1 urxvt -geometry 80x42 -fn 'xft:DejaVu Sans Mono:pixelsize=14' "${dark[@]}"
shot urxvt-liberation16-dark-utf8-m1 "$short" UTF8 1 urxvt -geometry 40x20 -fn 'xft:Liberation Mono:pixelsize=16' -lsp 1 "${dark[@]}"
shot urxvt-dejavu12-light-utf8 "$totp" UTF8 2 urxvt -geometry 70x34 -fn 'xft:DejaVu Sans Mono:pixelsize=12' "${light[@]}"
shot alacritty-dark-ansi-m1 "$wifi" ANSIUTF8 1 alacritty -o 'window.dimensions.columns=60' -o 'window.dimensions.lines=30'
shot alacritty-dark-utf8 "$wireguard" UTF8 2 alacritty -o 'window.dimensions.columns=80' -o 'window.dimensions.lines=44' -o 'font.size=9'
shot kitty-liberation10-light-ansi-m1 "$wifi" ANSIUTF8 1 kitty -o 'font_family=Liberation Mono' -o font_size=10 \
    -o background=#ffffff -o foreground=#202020 -o initial_window_width=60c -o initial_window_height=30c
shot kitty-dark-utf8 "$wireguard" UTF8 2 kitty -o font_size=9 -o initial_window_width=80c -o initial_window_height=44c
shot konsole-dejavu12-dark-utf8-m1 "$wifi" UTF8 1 konsole -p 'Font=DejaVu Sans Mono,12' -p TerminalColumns=60 \
    -p TerminalRows=30
shot konsole-liberation10-light-ansi "$totp" ANSIUTF8 2 konsole -p 'Font=Liberation Mono,10' \
    -p ColorScheme=BlackOnWhite -p TerminalColumns=70 -p TerminalRows=34
xfce_colours '#d4d4d4' '#1e1e1e'
shot xfce4-terminal-dejavu11-dark-ansi-m1 "$short" ANSIUTF8 1 xfce4-terminal --geometry 40x20 \
    --font 'DejaVu Sans Mono 11'
xfce_colours '#202020' '#ffffff'
shot xfce4-terminal-liberation9-light-utf8 "$wireguard" UTF8 2 xfce4-terminal --geometry 80x44 \
    --font 'Liberation Mono 9'
rm -f "$out/.payload"
