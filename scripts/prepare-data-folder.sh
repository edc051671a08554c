#!/usr/bin/env bash
# Prepares a data folder from the MNIST files scripts/find-mnist.sh found: Mnist/
# and VMproect/ (scripts/get-mnist.sh), and the operations manual of the build
# beside them, which the window's message about missing files names. What
# scripts/run.sh and scripts/test.sh both do once MNIST is found.
#
#   scripts/prepare-data-folder.sh MNIST_FOLDER DATA_FOLDER
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 MNIST_FOLDER DATA_FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/get-mnist.sh" --from "$1" "$2"
manual=$root/build/release/Operations_manual.pdf
if [[ -f $manual ]]; then
    cp "$manual" "$2/"
else
    echo "prepare-data-folder: no $manual to copy (the build makes it)" >&2
fi
