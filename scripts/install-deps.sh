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
  sway foot wl-clipboard xwayland wayland-utils qt6-wayland
  desktop-file-utils libglib2.0-bin lintian haskell-gtk-sni-tray-utils gdb
)

# A package is there when dpkg has it unpacked and configured; pending triggers (a man-db or icon
# cache update another install has not run yet) leave it fully usable. Any other state, "config-files"
# and "not-installed" among them, or a half-done install, is missing: apt-get completes it. One
# line per package and architecture; a package dpkg has never heard of gives none.
declare -A present=()
while read -r name state; do
  case "$state" in
    installed | triggers-pending | triggers-awaited) present[$name]=1 ;;
  esac
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null)

missing=()
for p in "${packages[@]}"; do
  [ -n "${present[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another package manager at work (an unattended upgrade, a desktop updater) holds apt's lock for a
# while: wait for it instead of giving up.
lock_wait=(-o DPkg::Lock::Timeout=600)
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -q
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
