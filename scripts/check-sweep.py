#!/usr/bin/env python3
"""Checks a finished sweep against the same runs made directly.

Usage: scripts/check-sweep.py SWEEP_FILE RESULTS_FOLDER CSV_FILE

SWEEP_FILE holds one run per line, as quorbel-run options, with empty lines and
comments (# first) skipped as scripts/sweep-runs.sh skips them; run N wrote
RESULTS_FOLDER/run-N.json. Every such file must hold a report, the CSV must have
exactly one row per line, and each row's fingerprints must equal those of the
run made again here with `quorbel-run --workdir ~/quorbel-data --no-pause --json`
and the line's options. A run that fails must fail again the same way: the row's
outcome, stage, error and place are those of the run made again. Exit status 0
when all of this holds, 1 otherwise.
"""
import csv
import json
import os
import pathlib
import shlex
import subprocess
import sys

FINGERPRINTS = ["w1", "fh", "w2_start", "w2", "outputs"]


# A failed run's columns in the CSV, and the keys of its report they come from.
FAILURE = [("outcome", "outcome"), ("failed_stage", "stage"), ("error", "error"), ("place", "place_text")]


def direct_run(options):
    """The report of the run made directly: a complete one (status 0) or a failed one (status 1)."""
    command = ["quorbel-run", "--workdir", os.path.expanduser("~/quorbel-data"), "--no-pause", "--json"] + options
    done = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    if done.returncode not in (0, 1) or not done.stdout.strip():
        raise RuntimeError(f"{shlex.join(command)} ended with {done.returncode}: {done.stderr.strip()[-500:]}")
    return json.loads(done.stdout)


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
        if direct.get("outcome", "complete") != "complete":
            for column, key in FAILURE:
                if found[0][column] != (direct[key] or ""):
                    faults.append(f"{label}: {column} {found[0][column]!r} in the sweep, {direct[key]!r} run directly")
            if len(faults) == before:
                print(f"{label}: failed in {direct['stage']} as a direct run does: {direct['place_text']}")
            continue
        for key in FINGERPRINTS:
            if found[0][f"fp_{key}"] != direct["fingerprints"][key]:
                faults.append(f"{label}: fingerprint {key} {found[0]['fp_' + key]} in the sweep, "
                              f"{direct['fingerprints'][key]} run directly")
        if len(faults) == before:
            print(f"{label}: P {found[0]['P']}, seed {found[0]['seed']}, fingerprints equal to a direct run")
    for fault in faults:
        print(f"check-sweep: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
