#!/usr/bin/env bash
# Sets everything up and starts the program: installs the Debian packages, builds,
# prepares a data folder (MNIST in Mnist/, the default T-pattern in VMproect/,
# the manual) and starts the window there.
#   scripts/run.sh [DATA_FOLDER]          default: ~/quorbel-data
#   QUORBEL_MNIST_FROM=DIR scripts/run.sh  take MNIST from a local copy instead of downloading
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-$HOME/quorbel-data}"
mkdir -p "$data"
data="$(cd "$data" && pwd)"

bash "$repo/scripts/install-deps.sh"
(cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)")

if [ -n "${QUORBEL_MNIST_FROM:-}" ]; then
  bash "$repo/scripts/get-mnist.sh" --from "$QUORBEL_MNIST_FROM" "$data"
else
  bash "$repo/scripts/get-mnist.sh" "$data"
fi
cp "$repo/build/release/Operations_manual.pdf" "$data/"

cd "$data"
exec "$repo/build/release/app/qt/quorbel"
