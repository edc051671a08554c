#!/usr/bin/env bash
# Installs what is needed, finds the real MNIST files (scripts/find-mnist.sh:
# $QUORBEL_MNIST_FROM, ../shared/data/mnist, the per-user cache, or a download),
# builds everything, runs every test (the Qt tests on the offscreen platform),
# installs the programs (scripts/install-programs.sh) and, with MNIST found,
# prepares the data folder ~/quorbel-data as scripts/run.sh does, so that the
# README's quorbel-run examples work as written. The last lines say how many
# tests were skipped, why, and how to run them.
#   CMAKE_BUILD_PARALLEL_LEVEL=N bash scripts/test.sh   build and test with N jobs
#                                                       (default: every processor)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: CMAKE_BUILD_PARALLEL_LEVEL is a number of jobs, not '$jobs'" >&2; exit 2; }
bash scripts/install-deps.sh
skip_reason=""
if mnist=$(bash scripts/find-mnist.sh); then
  echo "test.sh: the real MNIST files: $mnist"
else
  mnist=""
  skip_reason="they need the real MNIST files, which were not found"
  echo "test.sh: the tests that need the real MNIST files are skipped (ctest lists them as not run)." >&2
  echo "  To run them, name a local copy of the four files (gzip or plain) with" >&2
  echo "  QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/test.sh, or run it again where the download works." >&2
  # CI must run every test.
  [ -z "${CI:-}" ] || exit 1
fi
cmake --preset release -DQUORBEL_MNIST_DIR="$mnist"
cmake --build --preset release -j"$jobs"

log=$(mktemp)
trap 'rm -f -- "$log"' EXIT
status=0
QT_QPA_PLATFORM=offscreen ctest --preset release -j"$jobs" 2>&1 | tee "$log" || status=$?

# The skipped tests, said again at the end, where a reader looks: ctest lists
# them under "The following tests did not run".
summary() {
  local skipped
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)$' "$log" || true)
  (( skipped > 0 )) || return 0
  if [[ -n $skip_reason ]]; then
    echo "test.sh: $skipped tests were skipped: $skip_reason. To run them, name a local copy of the four files:" >&2
    echo "  QUORBEL_MNIST_FROM=/path/to/mnist bash scripts/test.sh" >&2
  else
    echo "test.sh: $skipped tests were skipped; ctest lists them above, under \"The following tests did not run\"." >&2
  fi
}
if (( status != 0 )); then
  summary
  exit "$status"
fi
bash scripts/install-programs.sh build/release
if [[ -n $mnist ]]; then
  data=$HOME/quorbel-data
  if prepared=$(bash scripts/prepare-data-folder.sh "$mnist" "$data" 2>&1); then
    echo "test.sh: the data folder $data is ready: quorbel-run --workdir $data, or quorbel there"
  else
    echo "$prepared" >&2
    echo "test.sh: the data folder $data could not be prepared" >&2
    exit 1
  fi
fi
summary
