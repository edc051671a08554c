"""What the scripts that read quorbel-run's JSON reports share."""
import json
import numbers
import pathlib
import sys


def report_files(arguments):
    """The files named on the command line, a folder standing for the *.json files in it."""
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            yield from sorted(path.glob("*.json"))
        else:
            yield path


def runs_in(path):
    """The runs a file holds, as (name, run): one quorbel-run report, named by the
    file, or the array the window's Save results writes, its run N named FILE#N.
    Raises OSError or ValueError when the file cannot be read as JSON."""
    try:
        data = json.loads(pathlib.Path(path).read_text())
    except RecursionError:
        raise ValueError("its JSON is nested too deep for a report") from None
    if isinstance(data, list):
        for n, run in enumerate(data, start=1):
            if not isinstance(run, dict):
                raise ValueError(f"the JSON is a list whose element {n} is {_kind(run)}, not a run's object")
        return [(f"{path}#{n}", run) for n, run in enumerate(data, start=1)]
    return [(str(path), data)]


def not_completed(run):
    """For a run that failed or ended early, what it says of itself; else None."""
    if isinstance(run, dict) and run.get("outcome") in ("ended", "failed"):
        return f"the run {run['outcome']} ({run.get('error') or 'no message'})"
    return None


def _kind(value):
    if isinstance(value, bool):
        return "true or false"
    return {dict: "an object", list: "a list", str: "a text", type(None): "null"}.get(
        type(value), "a number" if isinstance(value, numbers.Number) else type(value).__name__)


def shape_problem(report, report_keys, test_keys):
    """Why REPORT is not the report of a complete run with the members a script
    reads (REPORT_KEYS, and TEST_KEYS in each test), in a few words; None when it is one."""
    def wrong(where, value, wanted):
        return f"{where} is {_kind(value)}, not {wanted}"

    def number(value):
        return isinstance(value, numbers.Number) and not isinstance(value, bool)

    if not isinstance(report, dict):
        return wrong("the JSON", report, "an object")
    for key in ["P", "algorithms"] + report_keys:
        if key not in report:
            return f'it has no "{key}"'
    if not isinstance(report["P"], int) or isinstance(report["P"], bool):
        return wrong('"P"', report["P"], "a whole number")
    if not isinstance(report["algorithms"], list):
        return wrong('"algorithms"', report["algorithms"], "a list of tests")
    for n, test in enumerate(report["algorithms"], start=1):
        if not isinstance(test, dict):
            return wrong(f"test {n}", test, "an object")
        if not isinstance(test.get("name"), str):
            return wrong(f"the name of test {n}", test.get("name"), "a text")
        for key in test_keys:
            if not (number(test.get(key)) or isinstance(test.get(key), str)):
                return wrong(f'"{key}" of {test["name"]}', test.get(key), "a number")
    if not report["algorithms"]:
        return "it holds no tests"
    if "total" in report_keys and (not isinstance(report["total"], dict) or
                                   not all(k in report["total"] for k in ("min", "s"))):
        return '"total" is not an object with "min" and "s"'
    return None


def all_runs(arguments, program, report_keys, test_keys):
    """Every run in the files named, as (name, report, complete), and the exit
    status. A complete run must be a report with the members a script reads
    (REPORT_KEYS, and TEST_KEYS in each test: as shape_problem); a run that failed
    or ended early ("outcome") comes as it is, with complete false. A file or a
    run that is neither is named on stderr in one line and left out; the exit
    status is then 1."""
    runs, status = [], 0
    for path in report_files(arguments):
        try:
            found = runs_in(path)
        except (OSError, ValueError) as error:
            print(f"{program}: {path}: no report ({error})", file=sys.stderr)
            status = 1
            continue
        for name, report in found:
            if not_completed(report):
                runs.append((name, report, False))
                continue
            problem = shape_problem(report, report_keys, test_keys)
            if problem:
                print(f"{program}: {name}: no report ({problem})", file=sys.stderr)
                status = 1
            else:
                runs.append((name, report, True))
    return runs, status


def complete_runs(arguments, program, report_keys, test_keys):
    """The complete runs in the files named, as (name, report), and the exit
    status, as all_runs; a run that did not complete is noted on stderr and left out."""
    runs, status = all_runs(arguments, program, report_keys, test_keys)
    complete = []
    for name, report, done in runs:
        if done:
            complete.append((name, report))
        else:
            print(f"{program}: {name}: left out: {not_completed(report)}", file=sys.stderr)
    return complete, status
