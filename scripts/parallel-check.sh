#!/usr/bin/env bash
# Runs the README's GNU parallel sweep, as written, on a short sweep in a
# scratch folder, then checks that the CSV has one row per run and that every
# row's fingerprints equal those of the same run made directly, and that the
# summary counts every run; then draws the sweep with the README's plot command.
#   scripts/parallel-check.sh [BUILD_DIR]       default: build/release
set -euo pipefail
bash "$(dirname "$0")/install-deps.sh" parallel
source "$(dirname "$0")/sweep-check-setup.sh"
trap 'if [ $? -eq 0 ]; then rm -rf "$work"; else echo "parallel-check: failed; the sweep is kept in $work" >&2; fi' EXIT

# The manual shows the README's recipes word for word.
for name in parallel-sweep slurm-sbatch slurm-submit slurm-gather; do
  python3 -c 'import sys; sys.exit(sys.argv[1] not in open(sys.argv[2]).read())' \
    "$(bash "$repo/scripts/readme-block.sh" "$name")" "$repo/docs/operations_manual.md" ||
    { echo "parallel-check: docs/operations_manual.md does not show the README's block $name" >&2; exit 1; }
done

if ! bash -euo pipefail -c "$(bash "$repo/scripts/readme-block.sh" parallel-sweep)"; then
  echo "parallel-check: runs failed (exit status in the Exitval column):" >&2
  cut -f 1,7,9 sweep.joblog >&2 || true
  exit 1
fi
python3 scripts/check-sweep.py sweep.txt results sweep.csv
# The summary of the same reports: every run counted once.
python3 scripts/runs-summary.py results > summary.csv
python3 -c 'import csv, sys; sys.exit(sum(int(row["runs"]) for row in csv.DictReader(open("summary.csv"))) != int(sys.argv[1]))' \
  "$(wc -l < runs.txt)" || { echo "parallel-check: summary.csv does not count every run once" >&2; exit 1; }
# Debian's Python, which has Debian's matplotlib.
PATH="/usr/bin:$PATH" bash -euo pipefail -c "$(bash "$repo/scripts/readme-block.sh" sweep-plots)"

# A sweep over r and A whose runs partly fail, W1 leaving the doubles (r = 2.5)
# and fh's range empty (A = 0): parallel counts them in its status, and every
# run still gives its report, a CSV row with its outcome and a point on the map.
mkdir map
ln -s "$repo/scripts" map/scripts
cd map
for r in 1.885 2.5; do for A in 0 0.3; do
  echo "--P 25 --epochs 1 --seed 1 --algorithms 3 --r $r --A $A"
done; done > sweep.txt
# Not -e: parallel's status is the number of runs that failed, and the gathering goes on after it.
bash -uo pipefail -c "$(bash "$repo/scripts/readme-block.sh" parallel-sweep)"
failed=$(awk -F '\t' 'NR > 1 && $7 != 0' sweep.joblog | wc -l)
[ "$failed" -eq 3 ] || { echo "parallel-check: $failed runs of the map sweep failed, not 3" >&2; exit 1; }
python3 scripts/check-sweep.py sweep.txt results sweep.csv
PATH="/usr/bin:$PATH" bash -euo pipefail -c "$(bash "$repo/scripts/readme-block.sh" sweep-plots)" 2> plots.log
grep -q "with the parameter map" plots.log && [ "$(head -c 4 plots/parameter_map.png | od -An -c | tr -d ' ')" = "211PNG" ] ||
  { echo "parallel-check: the map sweep drew no parameter map: $(cat plots.log)" >&2; exit 1; }
cd ..
echo "parallel-check: the README's GNU parallel sweep gave $(wc -l < runs.txt) runs equal to direct runs, and its plots;"\
  "a sweep of $(wc -l < map/sweep.txt) runs over r and A, 3 of them failing, gave a row for each and its map"
