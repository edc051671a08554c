#!/usr/bin/env bash
# Sets everything up and starts the program: installs the Debian packages, finds
# MNIST (scripts/find-mnist.sh: $QUORBEL_MNIST_FROM, ../shared/data/mnist, the
# per-user cache, or a download), builds, installs quorbel, quorbel-run, quorbel-export and
# quorbel-tpattern into $QUORBEL_PREFIX (default ~/.local), prepares a data
# folder (MNIST in Mnist/, the default T-pattern in VMproect/, the manual) and
# starts the window there. Without MNIST it stops before making the folder.
#   scripts/run.sh [DATA_FOLDER]          default: ~/quorbel-data
#   QUORBEL_MNIST_FROM=DIR scripts/run.sh  take MNIST from a local copy instead of downloading
#   CMAKE_BUILD_PARALLEL_LEVEL=N          build with N jobs (default: every processor)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
data="$(realpath -m -- "${1:-$HOME/quorbel-data}")"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: CMAKE_BUILD_PARALLEL_LEVEL is a number of jobs, not '$jobs'" >&2; exit 2; }

bash "$repo/scripts/install-deps.sh"
mnist=$(bash "$repo/scripts/find-mnist.sh") || {
  echo "run.sh: without the MNIST files nothing was built and no data folder made. With a local copy of the" >&2
  echo "  four files (gzip or plain): QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/run.sh" >&2
  exit 1
}
(cd "$repo" && cmake --preset release -DQUORBEL_MNIST_DIR="$mnist" >/dev/null &&
  cmake --build --preset release -j"$jobs")
bash "$repo/scripts/install-programs.sh" "$repo/build/release"

bash "$repo/scripts/prepare-data-folder.sh" "$mnist" "$data"

cd "$data"
exec "$repo/build/release/app/qt/quorbel"
