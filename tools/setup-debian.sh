#!/usr/bin/env bash
# Installs the Debian packages that building and testing KORVENTA needs, when they are missing.
# Runs apt-get as root, or through sudo.
set -euo pipefail
# libchafa-dev does not pull in the glib headers that its pkg-config entry requires.
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libvterm-dev libsdl2-dev libchafa-dev libglib2.0-dev tmux)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
