#!/usr/bin/env bash
# The full install test: makes a fresh minimal Debian 12 root (minbase: the required packages and apt) with
# mmdebstrap from the mirrors this machine uses, installs the package there with
# `apt-get install ./sorvane_*.deb`, runs `sorvane --version`, `sorvane scan` on a picture and the
# application on Xvfb until it logs that it started (an autostart entry left by a build tree must then name
# /usr/bin/sorvane), purges the package with what it pulled in and checks that nothing of it is left. Prints
# the installed size and the packages pulled in. Needs root.
# Usage: tools/package-install-test.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath "${1:-build-package}")
version=$(dpkg-parsechangelog -S Version)
deb="$out/sorvane_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || { echo "package-install-test: no $deb (make package)" >&2; exit 1; }
work=$(mktemp -d "$out/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

payload="https://example.org/sorvane/install-test?ok=1"
qrencode -s 8 -m 4 -o "$work/code.png" "$payload"
cp "$deb" "$work/sorvane.deb"
cp tools/package-install-test-inside.sh "$work/inside.sh"
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [[ -s $file ]] && sources+=("$file")
done

# The hooks run with /proc, /sys and /dev mounted in the root; the whole test runs inside them.
mmdebstrap --mode=root --variant=minbase --skip=cleanup/apt/lists \
  --customize-hook="copy-in $work/sorvane.deb $work/code.png $work/inside.sh /tmp" \
  --customize-hook="chroot \"\$1\" bash /tmp/inside.sh '$payload'" \
  bookworm "$work/root" "${sources[@]}"
echo "package-install-test: passed"
