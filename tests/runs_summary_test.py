#!/usr/bin/env python3
"""scripts/runs-summary.py on a hand-written sweep: its means, spreads and counts against those recomputed here
from the same figures, the failed runs counted apart, and the files it must refuse. Standard library only."""
import csv
import io
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SCRIPT = HERE.parent / "scripts" / "runs-summary.py"
OLD = HERE / "runs_to_csv" / "old_report.json"


def report(P, seed, tests, r=1.885, epochs=20, tpattern="T-pattern-3"):
    """A complete report of today's runner; `tests` maps a name to (correct, median µs per image)."""
    return {
        "schema_version": 2, "network": f"Quorbel-784:{P}:10", "P": P, "p_replaced": False, "epochs_run": epochs,
        "seed": seed, "r": r, "A": 0.3, "B": 5.9, "tpattern": tpattern, "repeats": 3,
        "algorithms": [{"name": name, "correct": correct, "accuracy": correct / 100, "all_t_ms": t * 11,
                        "t_per_image_ms": t * 11 / 10000, "t_per_image_us": {"min": t - 1, "median": t, "max": t + 2}}
                       for name, (correct, t) in tests.items()],
        "total": {"min": 0, "s": 3, "ms": 3000.0},
    }


def failed(outcome="failed", **named):
    return {"outcome": outcome, "error": "Floating point overflow.", "messages": [], **named}


# Every figure differs, so a run counted in the wrong group, or a mean taken over the wrong runs, shows.
SWEEP = {
    "p25-s1.json": report(25, 1, {"Algorithm-3": (8990, 15.5), "Algorithm-1": (8990, 410.25)}),
    "p25-s2.json": report(25, 2, {"Algorithm-3": (9042, 14.75), "Algorithm-1": (9042, 402.0)}),
    "p25-s3.json": report(25, 3, {"Algorithm-3": (9017, 16.125)}),
    "p25-s4.json": failed(P=25, epochs_run=20, seed=4, r=1.885, A=0.3, B=5.9, tpattern="T-pattern-3"),
    "p25-s5.json": failed("ended", P=25, epochs=20, seed=5, r=1.885, A=0.3, B=5.9, tpattern="T-pattern-3"),
    "p50-s1.json": report(50, 1, {"Algorithm-3": (9311, 30.5), "Algorithm-2": (9311, 95.0)}),
    "p50-s2.json": report(50, 2, {"Algorithm-3": (9288, 29.0), "Algorithm-2": (9288, 97.5)}),
    # Named only by P and the T-pattern, as the window's Save results writes a failed run: one group fits.
    "p50-partly.json": failed(P=50, tpattern="T-pattern-3", seed=None),
    "r19-s1.json": report(25, 1, {"Algorithm-3": (8501, 15.0)}, r=1.9),
    # P = 25 fits two groups (r 1.885 and 1.9): a group of its own.
    "p25-partly.json": failed(P=25, tpattern="T-pattern-3", seed=7),
}


def summarise(*arguments):
    done = subprocess.run([sys.executable, str(SCRIPT), *map(str, arguments)], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


class Summary(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.path = pathlib.Path(self.folder.name)
        for name, content in SWEEP.items():
            (self.path / name).write_text(json.dumps(content))

    def rows(self, *arguments):
        status, out, errors = summarise(*arguments)
        return status, list(csv.DictReader(io.StringIO(out))), errors

    def row(self, rows, P, r="1.885"):
        found = [row for row in rows if row["P"] == str(P) and row["r"] == r]
        self.assertEqual(len(found), 1, f"P = {P}, r = {r}")
        return found[0]

    def test_each_figure_equals_the_one_recomputed_from_the_reports(self):
        status, rows, errors = self.rows(self.path)
        self.assertEqual((status, errors), (0, ""))
        for P, r, seeds, algorithm in [(25, 1.885, [1, 2, 3], "Algorithm-3"), (25, 1.885, [1, 2], "Algorithm-1"),
                                       (50, 1.885, [1, 2], "Algorithm-3"), (50, 1.885, [1, 2], "Algorithm-2"),
                                       (25, 1.9, [1], "Algorithm-3")]:
            with self.subTest(P=P, r=r, algorithm=algorithm):
                tests = [next(t for t in SWEEP[f"{'r19' if r == 1.9 else f'p{P}'}-s{seed}.json"]["algorithms"]
                              if t["name"] == algorithm) for seed in seeds]
                accuracy = [t["accuracy"] for t in tests]
                time = [t["t_per_image_us"]["median"] for t in tests]
                row = self.row(rows, P, str(r))
                short = "alg" + algorithm[-1]
                self.assertEqual(int(row[f"{short}_n"]), len(seeds))
                self.assertEqual(float(row[f"{short}_accuracy_mean"]), statistics.fmean(accuracy))
                self.assertEqual(float(row[f"{short}_t_us_mean"]), statistics.fmean(time))
                if len(seeds) > 1:
                    self.assertEqual(float(row[f"{short}_accuracy_sd"]), statistics.stdev(accuracy))
                    self.assertEqual(float(row[f"{short}_t_us_sd"]), statistics.stdev(time))
                else:
                    self.assertEqual((row[f"{short}_accuracy_sd"], row[f"{short}_t_us_sd"]), ("", ""))

    def test_failed_and_ended_runs_are_counted_in_their_group_and_left_out_of_the_figures(self):
        _, rows, _ = self.rows(self.path)
        counts = {(row["P"], row["r"]): (row["runs"], row["failed"], row["ended"], row["seeds"]) for row in rows}
        self.assertEqual(counts, {
            ("25", "1.885"): ("3", "1", "1", "1 2 3"),
            ("50", "1.885"): ("2", "1", "0", "1 2"),
            ("25", "1.9"): ("1", "0", "0", "1"),
            ("25", ""): ("0", "1", "0", ""),
        })
        alone = self.row(rows, 25, "")
        self.assertEqual({key: alone[key] for key in ("epochs", "A", "tpattern", "alg3_n", "alg3_accuracy_mean")},
                         {"epochs": "", "A": "", "tpattern": "T-pattern-3", "alg3_n": "0", "alg3_accuracy_mean": ""})

    def test_an_older_report_and_the_windows_array_are_read_too(self):
        array = self.path / "saved-results.json"
        array.write_text(json.dumps([SWEEP["p50-s1.json"], SWEEP["p50-s2.json"], failed(P=50, tpattern="T-pattern-3")]))
        status, rows, errors = self.rows(OLD, array)
        self.assertEqual((status, errors), (0, ""))
        old, p50 = rows
        # The older runner wrote the window's texts, with a decimal comma, and one timing in milliseconds.
        self.assertEqual({key: old[key] for key in ("P", "epochs", "arithmetic", "alg3_accuracy_mean", "alg3_t_us_mean")},
                         {"P": "25", "epochs": "20", "arithmetic": "x87", "alg3_accuracy_mean": "90.42",
                          "alg3_t_us_mean": "15.0"})
        self.assertEqual((p50["runs"], p50["failed"], p50["alg2_accuracy_mean"]),
                         ("2", "1", repr(statistics.fmean([93.11, 92.88]))))

    def test_a_file_without_a_report_is_named_and_fails_the_run_while_the_rest_is_summarised(self):
        bad = {
            "empty.json": "",
            "not-json.json": "{",
            "numbers.json": "[1, 2]",
            "no-p.json": json.dumps({k: v for k, v in SWEEP["p50-s1.json"].items() if k != "P"}),
            "accuracy-object.json": json.dumps(report(50, 9, {"Algorithm-3": (9000, 3.0)})).replace(
                '"accuracy": 90.0', '"accuracy": {"x": 1}'),
            "outcome.json": json.dumps(failed("paused", P=50)),
            "tpattern-list.json": json.dumps(failed(P=50, tpattern=["T-pattern-3"])),
            "binary.json": b"\xff\xfe{}",
            "deep.json": "[" * 100000,
        }
        for name, content in bad.items():
            path = self.path / name
            path.write_bytes(content) if isinstance(content, bytes) else path.write_text(content)
        status, rows, errors = self.rows(self.path)
        self.assertEqual(status, 1)
        for name in bad:
            self.assertIn(f"runs-summary: {self.path / name}: no report (", errors)
        self.assertEqual(len(errors.splitlines()), len(bad), errors)
        self.assertEqual(self.row(rows, 50)["runs"], "2")

    def test_the_tables_for_reading_show_the_same_groups(self):
        # Without the run that names no r, A, B and arithmetic, those are the same in every group.
        (self.path / "p25-partly.json").unlink()
        status, markdown, _ = summarise("--format", "markdown", self.path)
        self.assertEqual(status, 0)
        lines = markdown.splitlines()
        self.assertEqual(lines[0], "In every group: epochs = 20, A = 0.3, B = 5.9, T-pattern = T-pattern-3, arithmetic = x87.")
        head = [cell.strip() for cell in lines[2].strip("|").split("|")]
        self.assertEqual(head[:5], ["P", "r", "runs", "failed", "ended"])
        cells = {tuple(cell.strip() for cell in line.strip("|").split("|"))[:2]: line for line in lines[4:]}
        self.assertEqual(sorted(cells), [("25", "1.885"), ("25", "1.9"), ("50", "1.885")])
        p25 = [cell.strip() for cell in cells[("25", "1.885")].strip("|").split("|")]
        accuracy = [89.90, 90.42, 90.17]
        self.assertEqual(p25[2:6], ["3", "1", "1", f"{statistics.fmean(accuracy):.2f} ± {statistics.stdev(accuracy):.2f}"])
        self.assertEqual(p25[head.index("Algorithm-1 accuracy %")], "90.16 ± 0.37 (n = 2)")
        self.assertEqual(p25[head.index("Algorithm-3 µs per image")], "15.46 ± 0.69")

        (self.path / "p25-s1.json").write_text(json.dumps(report(25, 1, {"Algorithm-3": (1, 2.0)}, tpattern="my_T%3")))
        status, latex, _ = summarise("--format=latex", self.path)
        self.assertEqual(status, 0)
        self.assertIn(r"25 & 1.885 & my\_T\%3 & 1 & 0 & 0 & 0.01 & 2.000 & ", latex)
        self.assertIn(r"\begin{tabular}{rrlrrr", latex)
        self.assertTrue(latex.rstrip().endswith(r"\bottomrule" + "\n" + r"\end{tabular}"))

    def test_a_bad_format_is_refused(self):
        self.assertEqual(summarise("--format", "html", self.path)[0], 2)


if __name__ == "__main__":
    unittest.main()
