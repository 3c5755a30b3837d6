#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Sorvane need.
# Does nothing when everything is already there. Needs root or sudo for apt-get.
#   (no option)  building and running;  --package  also building the Debian package;  --test  everything
#   --list build  prints the packages for building alone (debian/control's Build-Depends must name the same)
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libzxing-dev libicu-dev
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xkb-dev libxcb-xfixes0-dev libxcb-damage0-dev
  libxkbcommon-dev libxkbcommon-x11-dev
  libpipewire-0.3-dev libsystemd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)
# What the program needs beside its libraries: the SVG image and the platform plugins, xdg-open.
run_packages=(libqt6svg6 qt6-qpa-plugins xdg-utils)
# Building and checking the Debian package (make package, make package-check), and the install test.
package_packages=(dpkg-dev debhelper lintian appstream desktop-file-utils man-db groff-base bash-completion mmdebstrap)
test_packages=(
  clang-format xvfb openbox trayer dbus-daemon dbus-bin x11-utils xdotool xclip xterm xcompmgr
  qrencode imagemagick fonts-dejavu-core procps
  # real panels whose trays take the icon: Xfce's (StatusNotifierItem and XEmbed) with its settings daemon,
  # waybar on the headless Wayland desktop, and grim for its screenshots
  xfce4-panel xfconf waybar grim
  # an X server whose screen RandR can resize (Xvfb's cannot), nested in the headless X11 desktop, xrandr,
  # and xrdb for the X resources' Xft.dpi
  xserver-xephyr x11-xserver-utils
  # headless Wayland desktop (tools/headless-wayland): compositor, PipeWire, portals, an image viewer
  sway swaybg pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-wlr
  xdg-desktop-portal-kde libkf5globalaccel-bin imv
  # headless KDE Plasma desktop (tools/headless-kde): KWin with XWayland, the tray's watcher and Plasma applet,
  # Qt 5's Wayland platform for KDE's programs, the sharing dialog's QML module, screenshots, a terminal, and
  # what builds the fake-input helper
  kwin-wayland xwayland kded5 plasma-workspace qtwayland5 qml-module-org-kde-pipewire kde-spectacle konsole
  plasma-wayland-protocols libwayland-dev gcc
  # headless GNOME desktop (tools/headless-gnome): the shell, its tray extension, portal back end and tools
  gnome-shell mutter gnome-shell-extension-appindicator gnome-shell-extension-prefs xdg-desktop-portal-gnome
  gnome-screenshot dconf-cli libglib2.0-bin gnome-settings-daemon-common python3-gi feh
  # fuzzing (libFuzzer) and readable sanitizer stacks; libjpeg, which the JPEG scan count is checked against
  clang-14 libclang-rt-14-dev llvm-14 libjpeg-dev
)
# Windows on a Wayland session without XWayland: Qt's native Wayland platform.
run_packages+=(qt6-wayland)
# The panels' end-to-end tests: the tiling window manager i3, EWMH requests (full screen) from the shell,
# and on the Wayland desktop a Wayland terminal, typing into it, and screenshots.
test_packages+=(i3-wm wmctrl foot wtype grim)
# A WHATWG URL parser (Node's `new URL()`), the reference for how browsers read web addresses.
test_packages+=(nodejs)
# Static analysis and the format and script checks (make lint).
test_packages+=(clang-tidy cppcheck shellcheck)
# Compiled objects kept between builds of every tree (make test's builds use it when it is there).
test_packages+=(ccache)
# Terminals and fonts for the screenshots of codes printed in a terminal (tools/terminal-code-screenshots.sh).
test_packages+=(rxvt-unicode alacritty libgl1-mesa-dri xfonts-base fonts-liberation2)

if [[ "${1:-}" == "--list" && "${2:-}" == "build" ]]; then
  printf '%s\n' "${build_packages[@]}"
  exit 0
fi
wanted=("${build_packages[@]}" "${run_packages[@]}")
case "${1:-}" in
  --package) wanted+=("${package_packages[@]}") ;;
  --test) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
