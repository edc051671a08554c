#!/usr/bin/env python3
"""Gathers the JSON reports of quorbel-run (one per run) into one CSV table on stdout.

Usage: scripts/runs-to-csv.py RESULT.json|FOLDER... > runs.csv

A folder stands for the *.json files in it. Each run is one row; each test
(Algorithm-3, -2, -1) has its four columns, empty when the run did not test it.
A file that holds no report (a run that failed writes nothing on stdout) is
named on stderr and left out; the exit status is then 1.
"""
import csv
import json
import pathlib
import sys

ALGORITHMS = ["Algorithm-3", "Algorithm-2", "Algorithm-1"]
PER_ALGORITHM = ["correct", "accuracy", "all_t_ms", "t_per_image_ms"]
FINGERPRINTS = ["w1", "fh", "w2_start", "w2", "outputs"]


def columns():
    head = ["file", "network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern"]
    for name in ALGORITHMS:
        short = "alg" + name[-1]
        head += [f"{short}_{key}" for key in PER_ALGORITHM]
    head += ["total_min", "total_s"] + [f"fp_{key}" for key in FINGERPRINTS]
    return head


def row(path, report):
    values = [str(path)] + [report[key] for key in ["network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern"]]
    tests = {test["name"]: test for test in report["algorithms"]}
    for name in ALGORITHMS:
        test = tests.get(name)
        values += [test[key] if test else "" for key in PER_ALGORITHM]
    values += [report["total"]["min"], report["total"]["s"]]
    values += [report["fingerprints"][key] for key in FINGERPRINTS]
    # repr() of a float is the shortest text that reads back to the same double.
    return [repr(v) if isinstance(v, float) else v for v in values]


def files(arguments):
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            yield from sorted(path.glob("*.json"))
        else:
            yield path


def main(arguments):
    if not arguments or arguments[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    writer = csv.writer(sys.stdout, lineterminator="\n")
    writer.writerow(columns())
    status = 0
    for path in files(arguments):
        try:
            report = json.loads(path.read_text())
            writer.writerow(row(path, report))
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"runs-to-csv: {path}: no report ({error})", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
