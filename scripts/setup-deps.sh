#!/bin/sh
# Installs what the build, the tests, the demo and the benchmarks need on a
# Debian 12 machine. A warm machine only runs dpkg-query and waits for nothing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev
  libsqlite3-dev libcurl4-openssl-dev zlib1g-dev libssl-dev
  fonts-wqy-zenhei
  clang libclang-rt-14-dev
  nginx python3 zip unzip
  hyperfine libarchive-tools openssl time xvfb xdotool imagemagick
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
