#!/usr/bin/env bash
# Installs, as root on Debian, every package the build and the tests use.
# Safe to run again: apt skips what is there already.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config dpkg-dev xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  wine wine64
  xvfb xauth x11-utils imagemagick
  googletest g++
  gettext locales zip unzip perl
  mscompress
  liblnk-utils
  nsis bc
  cups printer-driver-cups-pdf poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run with explicit locales (decimal point and decimal comma).
need_gen=0
for loc in en_US.UTF-8 de_DE.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc%%.*}\.utf-\?8$"; then
    sed -i "s/^# *\(${loc} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${loc} UTF-8" /etc/locale.gen || echo "${loc} UTF-8" >> /etc/locale.gen
    need_gen=1
  fi
done
[ $need_gen -eq 0 ] || locale-gen
