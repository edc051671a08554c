#!/usr/bin/env bash
# The host build of an exported network, the reference every device is checked
# against: builds scripts/device/host_check.c with the export's C in SOURCE_DIR
# (quorbel-export --out, or an Arduino library's src/) by the system's gcc, as
# the export's header asks, and prints for each image of IMAGES (784 bytes each)
# its digit and ten outputs, the outputs as the hexadecimal digits of their bits.
#
#   scripts/device/host_outputs.sh SOURCE_DIR IMAGES > OUTPUTS
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 SOURCE_DIR IMAGES" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf -- "$build"' EXIT
gcc -std=c99 -O2 -ffp-contract=off -I "$1" -o "$build/host-check" "$here/host_check.c" "$1"/*.c -lm
"$build/host-check" "$2"
