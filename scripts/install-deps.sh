#!/usr/bin/env bash
# Installs what Quillbank needs to build, run and be tested, from Debian's packages.
# Idempotent: apt-get runs only when a package is missing, and `apt-get update` only then.
set -euo pipefail

packages=(
  # build
  cmake g++ pkg-config qt6-base-dev qt6-base-private-dev libsqlite3-dev libssl-dev libicu-dev
  libx11-dev libxtst-dev libxcb1-dev libxcb-xfixes0-dev libgtest-dev libgmock-dev libbenchmark-dev
  libwayland-dev libwayland-bin libxkbcommon-dev
  # run
  qt6-image-formats-plugins qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  # test
  python3 python3-pyatspi at-spi2-core dbus-daemon
  xvfb xauth xclip xdotool x11-utils x11-xkb-utils openbox trayer tint2 sqlite3 imagemagick dbus-x11
  xterm lxterminal
  sway foot wl-clipboard xwayland wayland-utils
  desktop-file-utils libglib2.0-bin lintian haskell-gtk-sni-tray-utils gdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
