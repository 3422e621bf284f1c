#!/usr/bin/env bash
# Installs the build and test dependencies that are missing (Debian).
# Usage: scripts/deps.sh [--optional] [extra-package ...]
# With --optional a package that cannot be installed is reported and skipped.
set -euo pipefail

optional=0
if [ "${1-}" = --optional ]; then optional=1; shift; fi
if [ $optional -eq 1 ]; then packages=("$@"); else packages=(cmake g++ zlib1g-dev libbz2-dev libgtest-dev "$@"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  if ! { timeout 900 apt-get update && timeout 900 apt-get install -y "${missing[@]}"; }; then
    [ $optional -eq 1 ] || exit 1
    echo "Could not install ${missing[*]}; the tests that need them are skipped." >&2
  fi
elif [ $optional -eq 1 ]; then
  echo "Not installed: ${missing[*]}; the tests that need them are skipped." >&2
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
