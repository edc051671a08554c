#!/usr/bin/env python3
"""The golden runs pinned in tests/golden_run_test.cpp, read from there so that
the counts and fingerprints live in one place.

  golden_runs.py list [--arithmetic NAME]...   one run a line: name, then its arguments
  golden_runs.py check NAME REPORT.json        exit 1 unless the report gives NAME's
                                               counts and five fingerprints
"""
import json
import pathlib
import re
import sys

TEST = pathlib.Path(__file__).resolve().parents[2] / "tests" / "golden_run_test.cpp"
FINGERPRINTS = ["w1", "fh", "w2_start", "w2", "outputs"]


def runs():
    text = TEST.read_text()
    table = text[text.index("const Golden Runs[] = {"):]
    table = table[table.index("{") + 1:table.index("\n};")]
    table = re.sub(r"//[^\n]*", "", table)
    tokens = re.findall(r'"[^"]*"|\btrue\b|\bfalse\b|\d+|[{}]', table)
    result, depth, entry = [], 0, []
    for token in tokens:
        if token == "{":
            depth += 1
        elif token == "}":
            depth -= 1
        if depth == 0 and token == "}":
            result.append(entry_of(entry))
            entry = []
        elif depth >= 1:
            entry.append((depth, token))
    return result


# An entry's tokens: name, {args}, shuffled, epochs, {counts}, five fingerprints.
def entry_of(tokens):
    inner = [t for d, t in tokens if d == 2 and t not in "{}"]
    outer = [t for d, t in tokens if d == 1 and t not in "{}"]
    name, shuffled, epochs, *prints = outer
    args_end = [i for i, (d, t) in enumerate(tokens) if t == "}" and d == 1]
    args = [t for d, t in tokens[:args_end[0]] if d == 2 and t not in "{}"]
    counts = inner[len(args):]
    if len(prints) != 5:
        sys.exit(f"{TEST}: cannot read the golden run {name}")
    return {"name": name.strip('"'), "args": [a.strip('"') for a in args], "shuffled": shuffled == "true",
            "epochs": int(epochs), "correct": [int(c) for c in counts],
            "prints": dict(zip(FINGERPRINTS, (p.strip('"') for p in prints)))}


def arithmetic(run):
    args = run["args"]
    return args[args.index("--arithmetic") + 1] if "--arithmetic" in args else "x87"


def main(argv):
    if len(argv) >= 1 and argv[0] == "list":
        wanted = [argv[i + 1] for i in range(1, len(argv) - 1) if argv[i] == "--arithmetic"]
        for run in runs():
            # The shuffled-table run needs a table of the test's own making.
            if not run["shuffled"] and (not wanted or arithmetic(run) in wanted):
                print(" ".join([run["name"]] + run["args"]))
        return 0
    if len(argv) == 3 and argv[0] == "check":
        run = next((r for r in runs() if r["name"] == argv[1]), None)
        if run is None:
            sys.exit(f"no golden run {argv[1]}")
        try:
            report = json.loads(pathlib.Path(argv[2]).read_text())
            got = {"correct": [a["correct"] for a in report["algorithms"]], "epochs": report["epochs_run"],
                   "prints": {k: report["fingerprints"][k] for k in FINGERPRINTS}}
        except (OSError, ValueError, KeyError) as error:
            print(f"{argv[1]}: no report ({error})")
            return 1
        want = {"correct": run["correct"], "epochs": run["epochs"], "prints": run["prints"]}
        differ = [k for k in ("correct", "epochs") if got[k] != want[k]] + \
                 [k for k in FINGERPRINTS if got["prints"][k] != want["prints"][k]]
        if differ:
            print(f"{argv[1]}: differs in {', '.join(differ)}: got {got}, pinned {want}")
            return 1
        print(f"{argv[1]}: counts {got['correct']} and all five fingerprints as pinned")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
