#!/usr/bin/env python3
"""Checks a finished sweep against the same runs made directly.

Usage: scripts/check-sweep.py SWEEP_FILE RESULTS_FOLDER CSV_FILE

SWEEP_FILE holds one run per line, as quorbel-run options, with empty lines and
comments (# first) skipped as scripts/sweep-runs.sh skips them; run N wrote
RESULTS_FOLDER/run-N.json. Every such file must hold a report, the CSV must have
exactly one row per line, and each row's fingerprints must equal those of the
run made again here with `quorbel-run --workdir ~/quorbel-data --no-pause --json`
and the line's options. Exit status 0 when all of this holds, 1 otherwise.
"""
import csv
import json
import os
import pathlib
import shlex
import subprocess
import sys

FINGERPRINTS = ["w1", "fh", "w2_start", "w2", "outputs"]


def direct_run(options):
    command = ["quorbel-run", "--workdir", os.path.expanduser("~/quorbel-data"), "--no-pause", "--json"] + options
    done = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    if done.returncode != 0:
        raise RuntimeError(f"{shlex.join(command)} ended with {done.returncode}: {done.stderr.strip()[-500:]}")
    return json.loads(done.stdout)["fingerprints"]


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sweep, results, table = arguments
    lines = pathlib.Path(sweep).read_text().splitlines()
    runs = [shlex.split(line) for line in lines if line.strip() and not line.lstrip().startswith("#")]
    with open(table, newline="") as f:
        rows = list(csv.DictReader(f))
    faults = []
    by_name = {}
    for row in rows:
        by_name.setdefault(pathlib.Path(row["file"]).name, []).append(row)
    expected = {f"run-{n}.json" for n in range(1, len(runs) + 1)}
    for name in sorted(set(by_name) - expected):
        faults.append(f"{table}: a row for {name}, which no line of {sweep} made")
    for n, options in enumerate(runs, start=1):
        name = f"run-{n}.json"
        label = f"run {n} ({shlex.join(options)})"
        before = len(faults)
        report = pathlib.Path(results) / name
        if not report.is_file() or report.stat().st_size == 0:
            faults.append(f"{label}: {report} is missing or empty")
        found = by_name.get(name, [])
        if len(found) != 1:
            faults.append(f"{label}: {len(found)} rows for {name} in {table}")
            continue
        direct = direct_run(options)
        for key in FINGERPRINTS:
            if found[0][f"fp_{key}"] != direct[key]:
                faults.append(f"{label}: fingerprint {key} {found[0]['fp_' + key]} in the sweep, {direct[key]} run directly")
        if len(faults) == before:
            print(f"{label}: P {found[0]['P']}, seed {found[0]['seed']}, fingerprints equal to a direct run")
    for fault in faults:
        print(f"check-sweep: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
