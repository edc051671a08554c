#!/usr/bin/env python3
"""scripts/plot-runs.py's map of two parameters, on hand-written reports: complete runs and runs that failed.
The script finds Debian's matplotlib itself; without it the test is skipped (status 77)."""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SCRIPT = HERE.parent / "scripts" / "plot-runs.py"
COMPLETE = json.loads((HERE / "runs_to_csv" / "new_report.json").read_text())
PNG = b"\x89PNG\r\n\x1a\n"


def failed(stage, r, A):
    return {"schema_version": 2, "outcome": "failed", "stage": stage, "error": "Floating point overflow.",
            "place": None, "place_text": None, "messages": [], "P": 5, "seed": 1, "r": r, "A": A, "B": 5.9}


def complete(**parameters):
    report = copy.deepcopy(COMPLETE)
    report.update(parameters)
    return report


def draw(reports):
    """The script's status, stderr and the PNG files it wrote, by name."""
    with tempfile.TemporaryDirectory() as folder:
        results = pathlib.Path(folder) / "results"
        results.mkdir()
        for n, report in enumerate(reports, start=1):
            (results / f"run-{n}.json").write_text(json.dumps(report))
        out = pathlib.Path(folder) / "plots"
        done = subprocess.run([sys.executable, str(SCRIPT), str(results), "--out", str(out)], capture_output=True,
                              text=True)
        if "cannot import matplotlib" in done.stderr:
            raise unittest.SkipTest(done.stderr.strip())
        files = {path.name: path.read_bytes()[:8] for path in out.glob("*.png")} if out.exists() else {}
    return done.returncode, done.stderr, files


class ParameterMap(unittest.TestCase):
    def test_two_parameters_varied_give_a_map_with_the_failed_runs(self):
        status, errors, files = draw([complete(r=1.885, A=0.3), complete(r=1.7, A=1.0), failed("w1_w2", 2.5, 0.3),
                                      failed("fh", 1.885, 0.0)])
        self.assertEqual(status, 0, errors)
        self.assertEqual(files.get("parameter_map.png"), PNG)
        self.assertEqual(files.get("accuracy_vs_P.png"), PNG)  # the P plots take the complete runs
        self.assertIn("plot-runs: 4 runs drawn", errors)

    def test_failed_runs_alone_still_give_the_map(self):
        status, errors, files = draw([failed("w1_w2", 2.5, 0.3), failed("fh", 1.885, 0.0)])
        self.assertEqual(status, 0, errors)
        self.assertEqual(sorted(files), ["parameter_map.png"])

    def test_one_parameter_varied_gives_no_map(self):
        status, errors, files = draw([complete(r=1.885), complete(r=1.7), failed("w1_w2", 2.5, 0.3)])
        self.assertEqual(status, 0, errors)
        self.assertNotIn("parameter_map.png", files)
        self.assertIn("accuracy_vs_P.png", files)

    def test_failed_runs_without_a_map_are_nothing_to_plot(self):
        status, errors, files = draw([failed("w1_w2", 2.5, 0.3), failed("w1_w2", 2.5, 0.3)])
        self.assertEqual((status, files), (2, {}))
        self.assertIn("no report to plot (no run completed)", errors)


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    sys.exit(77 if result.skipped and not (result.failures or result.errors) else
             0 if result.wasSuccessful() else 1)
