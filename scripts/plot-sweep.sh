#!/usr/bin/env bash
# Runs a sweep of quorbel-run over P and draws it with plot-runs.py.
#
#   scripts/plot-sweep.sh [--quick] [BUILD_DIR] [OUT_DIR]
#
# The full sweep makes the README's plots (OUT_DIR default docs/plots): P from 1
# to 200, seeds 1 to 3, 5 epochs with the learning curve, each test 3 times;
# Algorithm-1 only up to P = 25, where it still takes seconds. About three
# minutes on four cores. --quick is CI's check: P = 1 and 3, 2 epochs, twice each
# test, into a scratch folder, and every plot must be a non-empty PNG.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
build="$(cd "${1:-$repo/build/release}" && pwd)"
run="$build/app/runner/quorbel-run"
[ -x "$run" ] || { echo "plot-sweep: no quorbel-run in $build: build first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quorbel-plots.XXXXXX")"
trap 'rm -rf "$work"' EXIT
if [ "$quick" -eq 1 ]; then out="${2:-$work/plots}"; else out="${2:-$repo/docs/plots}"; fi
QUORBEL_TPATTERN="$build/data/quorbel-tpattern" \
  bash "$repo/scripts/get-mnist.sh" --from "$(bash "$repo/scripts/find-mnist.sh")" "$work/data" > "$work/get-mnist.log"

mkdir -p "$work/results"
# Each line: P, the seed, the other options.
if [ "$quick" -eq 1 ]; then
  for P in 1 3; do echo "$P 1 --epochs 2 --repeats 2 --algorithms 3,2,1,4"; done
else
  for seed in 1 2 3; do
    for P in 1 2 5 10 25; do echo "$P $seed --epochs 5 --repeats 3 --algorithms 3,2,1,4"; done
    for P in 50 100 200; do echo "$P $seed --epochs 5 --repeats 3 --algorithms 3,2,4"; done
  done
fi > "$work/sweep.txt"

# One run per line, four at a time; a failed run fails the sweep.
export run work
xargs -P "$([ "$quick" -eq 1 ] && echo 2 || echo 4)" -L 1 sh -c \
  'P=$1 seed=$2; shift 2; name="P$P-seed$seed"
   LC_ALL=C "$run" --workdir "$work/data" --no-pause --curve --json --P "$P" --seed "$seed" "$@" \
     > "$work/results/$name.json" 2> "$work/results/$name.log"' run < "$work/sweep.txt"

# Debian's Python, which has Debian's matplotlib, before any other on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$repo/scripts/plot-runs.py" "$work/results" --out "$out"
for plot in accuracy_vs_P time_per_image_vs_P memory_vs_P learning_curves confusion_matrix; do
  file="$out/$plot.png"
  if [ ! -s "$file" ] || [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
    echo "plot-sweep: $file is not a PNG" >&2
    exit 1
  fi
done
echo "plot-sweep: five plots in $out"
