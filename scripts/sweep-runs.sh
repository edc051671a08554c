#!/usr/bin/env bash
# Prints the runs of a sweep file, one a line, for the README's recipes: every
# line but empty ones and comments (lines whose first character other than a
# blank is #). Line N of what it prints is run N, which writes results/run-N.json.
# A file with CR LF line ends is refused, naming the line: the CR would end the
# last option of every run.
#   scripts/sweep-runs.sh SWEEP_FILE > runs.txt
set -euo pipefail
file=${1:?usage: $0 SWEEP_FILE}
[[ -f $file && -r $file ]] || { echo "sweep-runs: cannot read the sweep file $file" >&2; exit 1; }
if line=$(grep -n -m1 $'\r' "$file"); then
  echo "sweep-runs: $file has CR LF line ends (line ${line%%:*} is the first), which would end each run's last" \
       "option with a CR; convert it with: sed -i 's/\r\$//' $file" >&2
  exit 1
fi
runs=$(grep -v -e '^[[:space:]]*$' -e '^[[:space:]]*#' "$file") || { echo "sweep-runs: $file holds no runs" >&2; exit 1; }
printf '%s\n' "$runs"
