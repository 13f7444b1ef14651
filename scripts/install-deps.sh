#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev
  libglib2.0-dev libgtk-4-dev libwebkitgtk-6.0-dev
  nlohmann-json3-dev libpcre2-dev libexpat1-dev
  libcurl4-openssl-dev libssl-dev openssl
  libjpeg62-turbo-dev libpng-dev libexif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  shared-mime-info
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  nodejs
  xvfb xauth dbus dbus-x11 libglib2.0-bin libgl1-mesa-dri
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
