#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quick when they are all there already.
#   scripts/install-deps.sh              the packages of debian-packages.txt
#   scripts/install-deps.sh PACKAGE...   these packages instead
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -gt 0 ]; then
  packages=("$@")   # what one check needs beyond the list
else
  mapfile -t packages < <(grep -v '^\s*#' debian-packages.txt | grep -v '^\s*$')
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
