#!/usr/bin/env bash
# Installs what is needed, finds the real MNIST files (scripts/find-mnist.sh:
# $QUORBEL_MNIST_FROM, ../shared/data/mnist, the per-user cache, or a download),
# builds everything, runs every test (the Qt tests on the offscreen platform)
# and installs the programs (scripts/install-programs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if mnist=$(bash scripts/find-mnist.sh); then
  echo "test.sh: the real MNIST files: $mnist"
else
  mnist=""
  echo "test.sh: the tests that need the real MNIST files are skipped (ctest lists them as not run)." >&2
  echo "  To run them, name a local copy of the four files (gzip or plain) with" >&2
  echo "  QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/test.sh, or run it again where the download works." >&2
  # CI must run every test.
  [ -z "${CI:-}" ] || exit 1
fi
cmake --preset release -DQUORBEL_MNIST_DIR="$mnist"
cmake --build --preset release -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset release
bash scripts/install-programs.sh build/release
