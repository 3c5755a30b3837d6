#!/usr/bin/env bash
# Checks the Debian package that tools/build-package.sh left in OUT_DIR: its desktop entry, AppStream
# metadata and manual page with their validators, lintian (no errors; warnings are printed), the files it
# installs against the list below, its relations, its version against debian/changelog, and debian/control's
# Build-Depends against tools/install-deps.sh's packages for building.
# Usage: tools/check-package.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-package}
version=$(dpkg-parsechangelog -S Version)
deb="$out/sorvane_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || { echo "check-package: no $deb (make package)" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/io.sorvane.Sorvane.desktop" || fail "desktop entry"

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.sorvane.Sorvane.metainfo.xml" || fail "metainfo"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.sorvane.Sorvane.metainfo.xml" ||
  fail "metainfo: no release $version"

echo "== man --warnings"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/sorvane.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "manual page: $man_warnings"
page=$(zcat "$root/usr/share/man/man1/sorvane.1.gz" | sed 's/\\-/-/g')
for word in scan watch toggle start stop pause preferences quit --json --full-resolution --help --version \
  Sorvane.conf autostart/io.sorvane.Sorvane.desktop screencast-restore-token SORVANE_PORTAL_TIMEOUT_MS; do
  [[ $page == *"$word"* ]] || fail "manual page: $word missing"
done

echo "== bash completion"
bash -n "$root/usr/share/bash-completion/completions/sorvane" || fail "completion: syntax"
# shellcheck disable=SC1091
completions=$(bash -c '. /usr/share/bash-completion/bash_completion 2>/dev/null
  . "$1"; COMP_WORDS=(sorvane ""); COMP_CWORD=1; COMP_LINE="sorvane "; COMP_POINT=8
  _sorvane sorvane "" sorvane; echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/sorvane")
for word in scan watch toggle start stop pause preferences quit --help --version; do
  [[ " $completions " == *" $word "* ]] || fail "completion: $word not offered ($completions)"
done

echo "== lintian"
lintian_output=$(lintian --display-level '>=warning' "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[[ -n $lintian_output ]] && echo "$lintian_output"
grep -q '^E: ' <<<"$lintian_output" && fail "lintian reports errors"

echo "== contents"
expected="./usr/bin/sorvane
./usr/share/applications/io.sorvane.Sorvane.desktop
./usr/share/bash-completion/completions/sorvane
./usr/share/doc/sorvane/changelog.gz
./usr/share/doc/sorvane/copyright
./usr/share/icons/hicolor/scalable/apps/io.sorvane.Sorvane.svg
./usr/share/icons/hicolor/symbolic/apps/io.sorvane.Sorvane-symbolic.svg
./usr/share/man/man1/sorvane.1.gz
./usr/share/metainfo/io.sorvane.Sorvane.metainfo.xml"
# The tray's state icons may stand beside the symbolic application icon.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' |
  grep -vxE '\./usr/share/icons/hicolor/symbolic/apps/io\.sorvane\.Sorvane-[A-Za-z0-9.-]+-symbolic\.svg' | sort)
unexpected=$(comm -13 <(sort <<<"$expected") <(echo "$files"))
missing=$(comm -23 <(sort <<<"$expected") <(echo "$files"))
[[ -z $unexpected ]] || fail "files not expected: $unexpected"
[[ -z $missing ]] || fail "files missing: $missing"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $1, $6}'

echo "== relations"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for package in libqt6svg6 qt6-wayland libzxing2 libpipewire-0.3-0 xdg-utils 'default-dbus-session-bus | dbus-session-bus'; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package"
done
for package in xdg-desktop-portal xdg-desktop-portal-backend pipewire; do
  [[ $recommends == *"$package"* ]] || fail "Recommends lacks $package"
done

echo "== version"
shown=$("$root/usr/bin/sorvane" --version)
[[ $shown == "sorvane $version" ]] || fail "sorvane --version says '$shown', debian/changelog $version"

echo "== build dependencies"
build_depends=$(awk '/^Build-Depends:/ {on = 1; sub(/^Build-Depends:/, ""); print; next}
  on && /^[^ ]/ {on = 0} on {print}' debian/control |
  tr ',' '\n' | sed -E 's/\(.*\)|<.*>|\[.*\]//g; s/[[:space:]]//g' | grep -v '^$' | grep -vx 'debhelper-compat' | sort)
for_building=$(bash tools/install-deps.sh --list build | sort)
[[ $build_depends == "$for_building" ]] ||
  fail "debian/control's Build-Depends and tools/install-deps.sh's build packages differ:
$(diff <(echo "$build_depends") <(echo "$for_building") || true)"

if ((failures > 0)); then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: all checks passed for $deb"
