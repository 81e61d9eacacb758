#!/usr/bin/env bash
# Installs the Debian 12 packages the reader and its tests need, only when some are missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config clang-format
    libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev
    zlib1g-dev libharfbuzz-dev libfreetype-dev
    nlohmann-json3-dev qt6-base-dev libfontconfig-dev libxcb1-dev
    fonts-material-design-icons-iconfont fonts-liberation2
    libgtest-dev libgmock-dev libbenchmark-dev
    libunwind-dev libdw-dev
    xvfb xdotool x11-apps imagemagick xclip
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
