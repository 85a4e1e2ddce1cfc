#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the fonts need (when missing), then
# configures and builds.  Usage: scripts/setup.sh [--sanitize | --tsan] [BUILD_DIR]
# --tsan builds only the library and the threaded tests, under ThreadSanitizer.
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
  build_dir=${1:-build-asan}
  export CC=clang CXX=clang++
elif [ "${1:-}" = "--tsan" ]; then
  shift
  build_dir=${1:-build-tsan}
  export CC=clang CXX=clang++
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROENGINE_TSAN=ON -DDROENGINE_BENCH=OFF
  cmake --build "$build_dir" -j "$(nproc)" --target test_formatter_FormatterThreadTest test_common_KvLockTest
  exit 0
else
  build_dir=${1:-build}
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROENGINE_SANITIZE="$sanitize"
cmake --build "$build_dir" -j "$(nproc)"
