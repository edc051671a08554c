#!/usr/bin/env python3
"""Gathers the JSON reports of quorbel-run (one per run) into one CSV table on stdout.

Usage: scripts/runs-to-csv.py RESULT.json|FOLDER... > runs.csv

A folder stands for the *.json files in it. A file holds one report, or the
array of runs the window's Save results writes (its run N is named FILE#N).
Each run is one row; each test (Algorithm-3, -2, -1, -4) has its columns, empty
when the run did not test it. A run that failed or ended early is a row too:
its "outcome" column says so ("failed", "ended"; "complete" for the others),
with the stage it stopped in, the error box's text and the place of the fault,
and its figures are empty. A file that holds no report (an empty one, from a
run that never began), or JSON that is not one, is named on stderr in one line
and left out; the exit status is then 1. Reports made before a
column existed leave it empty, as a null does (the w2_start fingerprint of a
loaded network, which its file does not hold).
"""
import csv
import sys

from run_reports import all_runs

ALGORITHMS = ["Algorithm-3", "Algorithm-2", "Algorithm-1", "Algorithm-4"]
PER_ALGORITHM = ["correct", "accuracy", "all_t_ms", "t_per_image_ms"]
# Added later, after the columns above: (column, path in the test's object).
PER_ALGORITHM_MORE = [
    ("t_us_min", ("t_per_image_us", "min")),
    ("t_us_median", ("t_per_image_us", "median")),
    ("t_us_max", ("t_per_image_us", "max")),
    ("repeats_agree", ("repeats_agree",)),
    ("mem_w1", ("memory_bytes", "w1")),
    ("mem_w1_tiles", ("memory_bytes", "w1_tiles")),
    ("mem_other", ("memory_bytes", "other")),
    ("sines", ("work_per_image", "sines")),
    ("logistic_steps", ("work_per_image", "logistic_steps")),
    ("multiply_adds", ("work_per_image", "multiply_adds")),
    ("exponentials", ("work_per_image", "exponentials")),
]
FINGERPRINTS = ["w1", "fh", "w2_start", "w2", "outputs"]
STAGES = ["load_mnist", "tpattern", "w1_w2", "fh", "training", "algorithm_3", "algorithm_2", "algorithm_1", "algorithm_4"]
MORE = [
    ("schema_version", ("schema_version",)),
    ("p_replaced", ("p_replaced",)),
    ("repeats", ("repeats",)),
    ("outputs_agree", ("outputs_agree",)),
    ("total_ms", ("total", "ms")),
] + [(f"stage_{name}_ms", ("stage_ms", name)) for name in STAGES] + [
    ("version", ("provenance", "version")),
    ("compiler", ("provenance", "compiler")),
    ("cpu_model", ("provenance", "cpu_model")),
    ("cpu_mhz", ("provenance", "cpu_mhz")),
    ("host", ("provenance", "host")),
    ("start_time", ("provenance", "start_time")),
    ("loaded_network_sha256", ("provenance", "network_file", "sha256")),
    ("arithmetic", ("arithmetic",)),
    ("path", ("path",)),
    ("vector_unit", ("vector_unit",)),
]


RUN_KEYS = ["network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern"]
# The columns of a run that did not complete, after all others: (column, path in the report).
OUTCOME = [("failed_stage", ("stage",)), ("error", ("error",)), ("place", ("place_text",))]


def short(name):
    return "alg" + name[-1]


def columns():
    head = ["file"] + RUN_KEYS
    for name in ALGORITHMS:
        head += [f"{short(name)}_{key}" for key in PER_ALGORITHM]
    head += ["total_min", "total_s"] + [f"fp_{key}" for key in FINGERPRINTS]
    head += [column for column, _ in MORE]
    for name in ALGORITHMS:
        head += [f"{short(name)}_{column}" for column, _ in PER_ALGORITHM_MORE]
    head += ["outcome"] + [column for column, _ in OUTCOME]
    return head


def lookup(report, path):
    value = report
    for key in path:
        if not isinstance(value, dict) or value.get(key) is None:
            return ""
        value = value[key]
    return value


def row(path, report):
    if not isinstance(report, dict):
        raise TypeError("not a JSON object")
    outcome = report.get("outcome", "complete")  # reports made before it was written completed
    complete = outcome == "complete"
    values = [str(path)] + [report[key] if complete else lookup(report, (key,)) for key in RUN_KEYS]
    tests = {test["name"]: test for test in report["algorithms"]} if complete else {}
    for name in ALGORITHMS:
        test = tests.get(name)
        values += [test[key] if test else "" for key in PER_ALGORITHM]
    values += [report["total"]["min"], report["total"]["s"]] if complete else ["", ""]
    values += [lookup(report, ("fingerprints", key)) for key in FINGERPRINTS]
    values += [lookup(report, where) for _, where in MORE]
    for name in ALGORITHMS:
        test = tests.get(name, {})
        values += [lookup(test, where) for _, where in PER_ALGORITHM_MORE]
    values += [outcome] + [lookup(report, where) for _, where in OUTCOME]
    # repr() of a float is the shortest text that reads back to the same double.
    return [("true" if v else "false") if isinstance(v, bool) else repr(v) if isinstance(v, float) else v
            for v in values]


def main(arguments):
    if not arguments or arguments[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    writer = csv.writer(sys.stdout, lineterminator="\n")
    writer.writerow(columns())
    runs, status = all_runs(arguments, "runs-to-csv",
                            ["network", "epochs_run", "seed", "r", "A", "B", "tpattern", "total"], PER_ALGORITHM)
    for name, report, _ in runs:
        writer.writerow(row(name, report))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
