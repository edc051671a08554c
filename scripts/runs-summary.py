#!/usr/bin/env python3
"""Summarises a sweep: the runs that differ only by seed form a group, and each group gets the mean, standard
deviation and count of every algorithm's accuracy and time per image.

Usage: scripts/runs-summary.py [--format csv|markdown|latex] RESULT.json|FOLDER... > summary.csv

It reads the JSON reports of quorbel-run (one run each; a folder stands for the *.json files in it) and the
array that the window's Save results writes. A group is one P, number of epochs, r, A, B, T-pattern and
arithmetic (reports older than the arithmetic's key were all made in x87). Its row holds the runs that went
into the figures, the failed and ended runs (counted, never averaged), the seeds, and per algorithm:
  algN_n                    the runs that tested it
  algN_accuracy_mean, _sd   its accuracy in percent
  algN_t_us_mean, _sd       its time per image in microseconds: the median over the repeats
The standard deviation is the sample one (n - 1); it is empty for a single run. A failed run that names only
some of the parameters counts in the one group that agrees with all it names, else in a group of its own.

csv (the default) gives every figure exactly, as repr() writes a double; markdown and latex give a table
for reading, "mean ± sd", with the parameters shared by every group said once above it.
A file that holds no report (an older runner's failed run leaves it empty) or JSON of another shape is named
on stderr and left out; the exit status is then 1.
"""
import csv
import json
import math
import re
import statistics
import sys

from run_reports import report_files

# (column, keys in a report, in order of preference). r, A and B are the recurrence's, as the window names them.
PARAMETERS = [
    ("P", ("P",)),
    ("epochs", ("epochs_run", "epochs")),
    ("r", ("r",)),
    ("A", ("A",)),
    ("B", ("B",)),
    ("tpattern", ("tpattern",)),
    ("arithmetic", ("arithmetic",)),
]
DEFAULT_ARITHMETIC = "x87"
KNOWN_ORDER = ["Algorithm-3", "Algorithm-2", "Algorithm-1", "Algorithm-4"]
NOT_COMPLETE = ("failed", "ended")


class NotAReport(ValueError):
    pass


def number(value, what):
    """A figure as a float; older reports wrote some as the window's text, with a decimal comma."""
    if isinstance(value, bool) or value is None:
        raise NotAReport(f"{what} is not a number")
    if isinstance(value, str):
        try:
            return float(value.replace(",", "."))
        except ValueError:
            raise NotAReport(f"{what} is not a number: {value!r}") from None
    if not isinstance(value, (int, float)):
        raise NotAReport(f"{what} is not a number")
    return float(value)


def parameters(report, complete):
    """The group's values of one run; None where a failed run does not name one."""
    values = []
    for column, keys in PARAMETERS:
        value = next((report[key] for key in keys if report.get(key) is not None), None)
        if value is None and column == "arithmetic" and complete:
            value = DEFAULT_ARITHMETIC
        if value is None and complete:
            raise NotAReport(f"it has no {keys[0]}")
        if value is not None and column in ("tpattern", "arithmetic"):
            if not isinstance(value, str):
                raise NotAReport(f"its {keys[0]} is not a text")
        elif value is not None:
            value = number(value, keys[0])
        values.append(value)
    return tuple(values)


def figures(report):
    """{algorithm: (accuracy %, time per image in µs)} of a complete run."""
    tests = report.get("algorithms")
    if not isinstance(tests, list):
        raise NotAReport("it has no list of algorithms")
    out = {}
    for test in tests:
        if not isinstance(test, dict) or not isinstance(test.get("name"), str):
            raise NotAReport("an algorithm has no name")
        name = test["name"]
        accuracy = number(test.get("accuracy"), f"{name}'s accuracy")
        spread = test.get("t_per_image_us")
        if isinstance(spread, dict) and spread.get("median") is not None:
            t_us = number(spread["median"], f"{name}'s median time per image")
        else:  # before the repeats: one timing, in milliseconds
            t_us = number(test.get("t_per_image_ms"), f"{name}'s time per image") * 1000
        out[name] = (accuracy, t_us)
    return out


class Run:
    def __init__(self, report):
        if not isinstance(report, dict):
            raise NotAReport("it is not a JSON object")
        self.outcome = report.get("outcome", "complete")
        if self.outcome not in ("complete",) + NOT_COMPLETE:
            raise NotAReport(f"its outcome {self.outcome!r} is none of complete, failed and ended")
        complete = self.outcome == "complete"
        self.key = parameters(report, complete)
        self.seed = report.get("seed")
        self.figures = figures(report) if complete else {}


def runs_of(path):
    try:
        text = path.read_text(encoding="utf-8")
    except UnicodeDecodeError:
        raise NotAReport("not UTF-8 text") from None
    if not text.strip():
        raise NotAReport("the file is empty")
    try:
        loaded = json.loads(text)
    except (ValueError, RecursionError) as error:
        raise NotAReport(f"not JSON ({str(error)[:80]})") from None
    return [Run(report) for report in (loaded if isinstance(loaded, list) else [loaded])]


def agrees(partial, key):
    return all(mine is None or mine == theirs for mine, theirs in zip(partial, key))


def grouped(runs):
    """{parameters: [runs]}: complete and fully named runs first, so that a partly named one finds its group."""
    groups = {}
    for run in sorted(runs, key=lambda run: None in run.key):
        key = run.key
        if None in key:
            matches = [other for other in groups if agrees(key, other)]
            if len(matches) == 1:
                key = matches[0]
        groups.setdefault(key, []).append(run)
    return groups


def algorithm_names(runs):
    seen = []
    for run in runs:
        seen += [name for name in run.figures if name not in seen]
    return [name for name in KNOWN_ORDER if name in seen] + [name for name in seen if name not in KNOWN_ORDER]


def short(name):
    found = re.fullmatch(r"Algorithm-(\w+)", name)
    return "alg" + found.group(1) if found else re.sub(r"[^0-9a-z]+", "_", name.lower()).strip("_")


def spread(values):
    """(mean, sample standard deviation) of a list; None for what it cannot give."""
    if not values:
        return None, None
    return statistics.fmean(values), statistics.stdev(values) if len(values) > 1 else None


class Row:
    def __init__(self, key, runs, names):
        complete = [run for run in runs if run.outcome == "complete"]
        self.key = key
        self.runs = len(complete)
        self.failed = sum(run.outcome == "failed" for run in runs)
        self.ended = sum(run.outcome == "ended" for run in runs)
        self.seeds = sorted({run.seed for run in complete if isinstance(run.seed, int)})
        self.tests = {}
        for name in names:
            measured = [run.figures[name] for run in complete if name in run.figures]
            self.tests[name] = (len(measured),) + spread([a for a, _ in measured]) + spread([t for _, t in measured])


def summary_rows(runs):
    names = algorithm_names(runs)

    def order(key):
        return tuple((value is None, "" if value is None else value) for value in key)

    groups = grouped(runs)
    return names, [Row(key, groups[key], names) for key in sorted(groups, key=order)]


# --- csv ---------------------------------------------------------------------

def exact(value):
    if value is None:
        return ""
    return repr(value) if isinstance(value, float) else value  # repr(): the shortest text of the same double


def write_csv(names, rows, out):
    writer = csv.writer(out, lineterminator="\n")
    head = [column for column, _ in PARAMETERS] + ["runs", "failed", "ended", "seeds"]
    for name in names:
        s = short(name)
        head += [f"{s}_n", f"{s}_accuracy_mean", f"{s}_accuracy_sd", f"{s}_t_us_mean", f"{s}_t_us_sd"]
    writer.writerow(head)
    for row in rows:
        key = [int(v) if column in ("P", "epochs") and v is not None else v
               for (column, _), v in zip(PARAMETERS, row.key)]
        cells = key + [row.runs, row.failed, row.ended, " ".join(map(str, row.seeds))]
        for name in names:
            cells += list(row.tests[name])
        writer.writerow([exact(cell) for cell in cells])


# --- tables for reading --------------------------------------------------------

HEADINGS = {"P": "P", "epochs": "epochs", "r": "r", "A": "A", "B": "B", "tpattern": "T-pattern",
            "arithmetic": "arithmetic"}


def parameter_text(column, value):
    if value is None:
        return "?"
    if column in ("P", "epochs"):
        return str(int(value))
    return value if isinstance(value, str) else f"{value:g}"


def figure_text(mean, sd, decimals=None):
    """"mean ± sd", to `decimals` places, or else to four significant digits of the mean."""
    if mean is None:
        return ""
    if decimals is None:
        decimals = max(0, 3 - math.floor(math.log10(abs(mean)))) if mean else 0
    return f"{mean:.{decimals}f}" if sd is None else f"{mean:.{decimals}f} ± {sd:.{decimals}f}"


def table(names, rows):
    """(shared parameters as text, headings, right-aligned or not, rows of cells) for markdown and latex."""
    varying = [i for i, (column, _) in enumerate(PARAMETERS)
               if column == "P" or len({row.key[i] for row in rows}) > 1]
    shared = [f"{HEADINGS[column]} = {parameter_text(column, rows[0].key[i])}"
              for i, (column, _) in enumerate(PARAMETERS) if i not in varying] if rows else []
    head = [HEADINGS[PARAMETERS[i][0]] for i in varying] + ["runs", "failed", "ended"]
    right = [PARAMETERS[i][0] not in ("tpattern", "arithmetic") for i in varying] + [True] * (3 + 2 * len(names))
    for name in names:
        head += [f"{name} accuracy %", f"{name} µs per image"]
    cells = []
    for row in rows:
        line = [parameter_text(PARAMETERS[i][0], row.key[i]) for i in varying]
        line += [str(row.runs), str(row.failed), str(row.ended)]
        for name in names:
            n, accuracy, accuracy_sd, t, t_sd = row.tests[name]
            fewer = f" (n = {n})" if 0 < n < row.runs else ""
            line += [figure_text(accuracy, accuracy_sd, 2) + fewer, figure_text(t, t_sd) + fewer]
        cells.append(line)
    return shared, head, right, cells


def write_markdown(names, rows, out):
    shared, head, right, cells = table(names, rows)
    if shared:
        out.write("In every group: " + ", ".join(shared) + ".\n\n")

    def line(items):
        return "| " + " | ".join(item.replace("|", "\\|") for item in items) + " |\n"

    out.write(line(head))
    out.write("|" + "|".join("---:" if r else "---" for r in right) + "|\n")
    for cell in cells:
        out.write(line(cell))


LATEX_SPECIAL = {"\\": r"\textbackslash{}", "&": r"\&", "%": r"\%", "$": r"\$", "#": r"\#", "_": r"\_",
                 "{": r"\{", "}": r"\}", "~": r"\textasciitilde{}", "^": r"\textasciicircum{}"}


def latex(text):
    text = "".join(LATEX_SPECIAL.get(c, c) for c in text)
    return text.replace("±", r"$\pm$").replace("µs", r"$\mu$s")


def write_latex(names, rows, out):
    shared, head, right, cells = table(names, rows)
    out.write("% made by scripts/runs-summary.py; needs \\usepackage{booktabs}\n")
    if shared:
        out.write("% in every group: " + latex(", ".join(shared)) + "\n")
    out.write("\\begin{tabular}{" + "".join("r" if r else "l" for r in right) + "}\n")
    out.write("\\toprule\n" + " & ".join(latex(h) for h in head) + " \\\\\n\\midrule\n")
    for cell in cells:
        out.write(" & ".join(latex(c) for c in cell) + " \\\\\n")
    out.write("\\bottomrule\n\\end{tabular}\n")


WRITERS = {"csv": write_csv, "markdown": write_markdown, "latex": write_latex}


def main(arguments):
    form = "csv"
    if arguments and arguments[0].startswith("--format"):
        option = arguments.pop(0)
        form = option.split("=", 1)[1] if "=" in option else (arguments.pop(0) if arguments else "")
        if form not in WRITERS:
            print(f"runs-summary: --format takes csv, markdown or latex, not {form!r}", file=sys.stderr)
            return 2
    if not arguments or arguments[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs, status = [], 0
    for path in report_files(arguments):
        try:
            runs += runs_of(path)
        except (OSError, NotAReport) as error:
            print(f"runs-summary: {path}: no report ({error})", file=sys.stderr)
            status = 1
    names, rows = summary_rows(runs)
    WRITERS[form](names, rows, sys.stdout)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
