#!/usr/bin/env bash
# Installs quorbel, quorbel-run, quorbel-tpattern and quorbel-export from a build folder with
# `cmake --install` into $QUORBEL_PREFIX (default ~/.local), and says where
# they went and whether that folder is on PATH.
#
#   scripts/install-programs.sh [BUILD_FOLDER]     (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
prefix=${QUORBEL_PREFIX:-$HOME/.local}
log=$(cmake --install "$build" --prefix "$prefix" 2>&1) || { echo "$log" >&2; exit 1; }
bin=$(realpath -m "$prefix/bin")
echo "Installed quorbel, quorbel-run, quorbel-tpattern and quorbel-export in $bin"
case ":$PATH:" in
    *":$bin:"* | *":$bin/:"*) ;;
    *) echo "$bin is not on PATH; add it, for example: export PATH=\"$bin:\$PATH\"" ;;
esac
