#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the fonts need (when missing), then
# configures and builds.  Usage: scripts/setup.sh [--sanitize] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config python3 clang libclang-rt-dev
  libicu-dev libexpat1-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libpng-dev libjpeg-dev libgif-dev libtiff-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  unicode-data fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic fonts-ipafont-mincho
  fonts-noto-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

sanitize=OFF
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=ON
  shift
fi
build_dir=${1:-build}
if [ "$sanitize" = ON ]; then
  build_dir=${1:-build-asan}
  export CC=clang CXX=clang++
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROENGINE_SANITIZE="$sanitize"
cmake --build "$build_dir" -j "$(nproc)"
