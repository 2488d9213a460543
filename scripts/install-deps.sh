#!/usr/bin/env bash
# Installs what the builds and tests need on Debian 12, only when missing.
# Safe to run repeatedly; needs root (or sudo) for apt.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  added_arch=1
fi

# The Lohit fonts: Wine finds them through fontconfig and falls back to them,
# so windows under test show Devanagari, Tamil and Malayalam letters instead of
# boxes; imagemagick's import takes screenshots of them.
for p in cmake g++ make clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
         g++-mingw-w64-i686-posix wine wine32:i386 xvfb xdotool x11-utils openbox \
         unixodbc-dev libsqliteodbc odbcinst unixodbc:i386 libsqliteodbc:i386 sqlite3 python3 \
         postgresql odbc-postgresql aspell aspell-hi \
         fonts-lohit-deva fonts-lohit-taml fonts-lohit-mlym imagemagick; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
