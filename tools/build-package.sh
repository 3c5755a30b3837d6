#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the tree (the files git knows, so nothing of an earlier
# build comes along) with dpkg-buildpackage: OUT_DIR/sorvane_<version>_<arch>.deb beside its -dbgsym package,
# .buildinfo and .changes. DEB_BUILD_OPTIONS=nocheck (the Makefile's default) leaves the tests to `make test`
# and needs no test libraries; without it the unit tests run in the build.
# Usage: tools/build-package.sh [OUT_DIR [JOBS]]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-package}")
jobs=${2:-$(nproc)}
version=$(dpkg-parsechangelog -S Version)
source_dir="$out/sorvane-$version"

rm -rf "$out"
mkdir -p "$source_dir"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$source_dir"
else
  tar --exclude='./build*' -cf - . | tar -xf - -C "$source_dir"
fi

options="${DEB_BUILD_OPTIONS:-} parallel=$jobs"
profiles=()
[[ " $options " == *" nocheck "* ]] && profiles=(-Pnocheck)
(cd "$source_dir" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -b -us -uc "${profiles[@]}")
rm -rf "$source_dir"
ls -l "$out"/*.deb
