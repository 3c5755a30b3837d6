#!/usr/bin/env bash
# Runs inside the fresh root made by package-install-test.sh, with the package, a picture with a QR code and
# the expected payload (first argument) in /tmp.
set -euo pipefail
payload=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/tmp/home
mkdir -p "$HOME"
cd /tmp

step() { echo "== $*"; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }
# Every file and folder outside the places that change by themselves or hold the test.
files() {
  find / -xdev \( -path /tmp -o -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort
}

step "the test's own tools: Xvfb and a session bus"
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends xvfb xauth dbus-daemon >/dev/null
apt-get clean
packages >/tmp/packages-before
files >/tmp/files-before
used() { du -skx / 2>/dev/null | cut -f1; }
used_before=$(used)

step "apt-get install ./sorvane.deb ($(apt-config dump APT::Install-Recommends | tr -d '\n'))"
apt-get install -y -q ./sorvane.deb >/tmp/install.log || { cat /tmp/install.log; exit 1; }
apt-get clean
packages >/tmp/packages-after
pulled=$(comm -13 /tmp/packages-before /tmp/packages-after | grep -vx sorvane || true)
# shellcheck disable=SC2086  # one package name per word
sizes=$(dpkg-query -W -f='${Installed-Size} ${Package}\n' $pulled sorvane | sort -n)
echo "installed size of sorvane: $(dpkg-query -W -f='${Installed-Size}' sorvane) KiB"
echo "pulled in $(wc -w <<<"$pulled") packages, $(awk '$2 != "sorvane" {s += $1} END {print s}' <<<"$sizes") KiB:"
echo "$pulled" | tr '\n' ' ' | fold -s -w 110
echo
echo "disk used by all of it (downloads cleaned): $(($(used) - used_before)) KiB"

step "sorvane --version"
sorvane --version
[[ $(sorvane --version) == "sorvane $(dpkg-query -W -f='${Version}' sorvane)" ]]

step "sorvane scan"
scanned=$(sorvane scan /tmp/code.png)
echo "$scanned"
[[ $scanned == "/tmp/code.png	url	$payload" ]]

step "man and bash completion"
[[ -f /usr/share/man/man1/sorvane.1.gz && -f /usr/share/bash-completion/completions/sorvane ]]

step "the application on Xvfb, with an autostart entry left by a build tree"
mkdir -p "$HOME/.config/autostart"
printf '[Desktop Entry]\nType=Application\nName=Sorvane\nExec="/home/dev/sorvane/build/src/sorvane"\n' \
  >"$HOME/.config/autostart/io.sorvane.Sorvane.desktop"
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=:77
# shellcheck disable=SC2016  # expanded by the inner shell
dbus-run-session -- bash -c '
  sorvane 2>/tmp/app.log &
  app=$!
  for _ in $(seq 120); do
    grep -q "Uygulama başlatıldı" /tmp/app.log && break
    kill -0 $app 2>/dev/null || break
    sleep 0.5
  done
  kill $app 2>/dev/null; wait $app 2>/dev/null || true'
kill $xvfb
wait $xvfb 2>/dev/null || true
cat /tmp/app.log
grep -q "Uygulama başlatıldı" /tmp/app.log
grep -x 'Exec="/usr/bin/sorvane"' "$HOME/.config/autostart/io.sorvane.Sorvane.desktop"
rm -rf "$HOME/.config/autostart"

step "apt-get purge sorvane, apt-get autoremove --purge"
shipped=$(dpkg-query -L sorvane | sort)
apt-get purge -y -q sorvane >/dev/null
# Without this apt keeps what any installed package recommends: the root's libdbus-1-3 recommends dbus,
# which would keep dbus and systemd, pulled in for the session bus, although nothing needs them any more.
apt-get autoremove --purge -y -q -o APT::AutoRemove::RecommendsImportant=false >/dev/null
packages >/tmp/packages-removed
files >/tmp/files-removed
left_packages=$(comm -13 /tmp/packages-before /tmp/packages-removed)
left_files=$(comm -13 /tmp/files-before /tmp/files-removed)
left_shipped=$(comm -12 <(echo "$shipped") <(echo "$left_files"))
for path in $shipped; do
  [[ -e $path && ! -d $path ]] && left_shipped+=" $path"
done
left_in_usr=$(grep '^/usr/' <<<"$left_files" || true)
named=$(find / -xdev \( -path /tmp -o -path /proc -o -path /sys -o -path /dev \) -prune -o -iname '*sorvane*' -print)
echo "packages left: ${left_packages:-none}"
echo "files of the package left: ${left_shipped:-none}"
echo "paths named sorvane: ${named:-none}"
echo "files under /usr left: ${left_in_usr:-none}"
# What the purged dependencies' maintainer scripts leave (users' backups, machine-id, empty folders).
echo "other new files (not the package's): ${left_files:-none}" | tr '\n' ' '
echo
dpkg-query -W sorvane 2>/dev/null && exit 1
[[ -z $left_packages && -z $left_shipped && -z $named && -z $left_in_usr ]]
