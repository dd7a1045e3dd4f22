#!/usr/bin/env bash
# Installs the Debian 12 packages that Voxtide needs to build, run and test.
# Only missing packages are installed; apt-get runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqt6network6
  libpulse-dev
  libespeak-ng-dev espeak-ng-data
  fonts-noto-cjk fonts-symbola
  xvfb xauth pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon openbox x11-utils x11-apps xdotool
  openssl ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
