#!/usr/bin/env python3
"""scripts/plot-runs.py on three hand-written reports of different runs: which run each plot shows, and what
its title and axes say. The figures are read back from matplotlib (Agg) as the script leaves them, just before
they are written. Needs matplotlib, as the script does: without it the test is skipped (status 77)."""
import importlib.util
import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from kept_figures import Kept_figures  # noqa: E402  (ends the test as skipped without matplotlib)

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent / "scripts"
sys.path.insert(0, str(SCRIPTS))
_spec = importlib.util.spec_from_file_location("plot_runs", SCRIPTS / "plot-runs.py")
plot_runs = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(plot_runs)


def matrix(seed):
    """A confusion matrix in which every cell differs from its mirror image."""
    return [[(seed * 7 + row * 10 + column) % 97 + (900 if row == column else 0) for column in range(10)]
            for row in range(10)]


def test(name, accuracy, us, w1, other):
    return {"name": name, "accuracy": accuracy, "t_per_image_us": us,
            "memory_bytes": {"w1": w1, "other": other}, "confusion": None}


def report(P, seed, accuracy, tests, curve):
    for t in tests:
        t["confusion"] = matrix(seed)
    return {"P": P, "seed": seed, "algorithms": tests, "curve": curve, "outputs_agree": True}


# Written as a.json, b.json, c.json: the most accurate run is neither the first nor the last file.
REPORTS = {
    "a.json": report(5, 1, 80.25, [
        test("Algorithm-3", 80.25, {"min": 7.0, "median": 7.5, "max": 9.0}, 31400, 13937),
        test("Algorithm-2", 80.25, {"min": 40.0, "median": 41.0, "max": 45.0}, 6280, 13000),
    ], [{"epoch": 1, "training_mse": 0.08, "test_accuracy": 75.5},
        {"epoch": 2, "training_mse": 0.06, "test_accuracy": 80.25}]),
    "b.json": report(25, 2, 91.5, [
        test("Algorithm-3", 91.5, {"min": 30.0, "median": 31.0, "max": 33.0}, 157000, 16017),
        test("Algorithm-1", 91.5, {"min": 900.0, "median": 950.0, "max": 1000.0}, 8, 16100),
    ], [{"epoch": 1, "training_mse": 0.05, "test_accuracy": 88.0},
        {"epoch": 2, "training_mse": 0.04, "test_accuracy": 90.0},
        {"epoch": 3, "training_mse": 0.035, "test_accuracy": 91.5}]),
    "c.json": report(10, 3, 70.0, [
        test("Algorithm-3", 70.0, {"min": 12.0, "median": 13.0, "max": 14.0}, 62800, 14500),
    ], None),
}


class PlotRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.folder.name)
        (root / "runs").mkdir()
        for name, content in REPORTS.items():
            (root / "runs" / name).write_text(json.dumps(content))
        (root / "runs" / "failed.json").write_text("")  # a run that failed wrote nothing
        with Kept_figures() as cls.figures:
            cls.status = plot_runs.main([str(root / "runs"), "--out", str(root / "plots")])
        cls.written = sorted(p.name for p in (root / "plots").iterdir())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def axes_of(self, name):
        return self.figures[name].axes[0]

    def test_every_plot_is_written_and_a_file_without_a_report_fails_the_run(self):
        plots = ["accuracy_vs_P.png", "confusion_matrix.png", "learning_curves.png", "memory_vs_P.png",
                 "time_per_image_vs_P.png"]
        self.assertEqual(self.written, plots)
        self.assertEqual(sorted(self.figures), plots)
        self.assertEqual(self.status, 1)

    def test_the_confusion_matrix_is_the_most_accurate_runs_with_true_digits_as_rows(self):
        axes = self.axes_of("confusion_matrix.png")
        self.assertEqual(axes.get_title(), "Confusion matrix, P = 25, 91.50 %")
        self.assertEqual((axes.get_xlabel(), axes.get_ylabel()), ("predicted digit", "true digit"))
        shown = matrix(2)
        self.assertEqual(axes.images[0].get_array().tolist(), shown)
        cells = {(round(t.get_position()[1]), round(t.get_position()[0])): t.get_text() for t in axes.texts}
        self.assertEqual(len(cells), 100)
        # Row 2 (true digit 2) and column 7 (taken for a 7): its own count, not that of (7, 2).
        self.assertEqual(cells[(2, 7)], str(shown[2][7]))
        self.assertNotEqual(shown[2][7], shown[7][2])
        self.assertEqual(cells, {(row, column): str(shown[row][column]) for row in range(10) for column in range(10)})

    def test_accuracy_shows_every_run_at_its_P(self):
        axes = self.axes_of("accuracy_vs_P.png")
        self.assertEqual(axes.get_title(), "Accuracy against P")
        self.assertEqual(axes.get_xlabel(), "P, hidden neurons")
        self.assertTrue(axes.get_ylabel().startswith("test accuracy [%]"))
        points = sorted(tuple(point) for c in axes.collections for point in c.get_offsets().tolist())
        self.assertEqual(points, [(5, 80.25), (10, 70.0), (25, 91.5)])
        median = axes.get_lines()[0]
        self.assertEqual((list(median.get_xdata()), list(median.get_ydata())), ([5, 10, 25], [80.25, 70.0, 91.5]))

    def test_time_per_image_shows_each_algorithm_at_the_Ps_it_was_tested(self):
        axes = self.axes_of("time_per_image_vs_P.png")
        self.assertEqual(axes.get_title(), "Time per image: median, bars from min to max")
        self.assertEqual((axes.get_xlabel(), axes.get_ylabel()), ("P, hidden neurons", "time per test image [µs]"))
        expected = {
            "Algorithm-3 (W1 stored)": ([5, 10, 25], [7.5, 13.0, 31.0], [(7.0, 9.0), (12.0, 14.0), (30.0, 33.0)]),
            "Algorithm-2 (one column regenerated)": ([5], [41.0], [(40.0, 45.0)]),
            "Algorithm-1 (every weight regenerated)": ([25], [950.0], [(900.0, 1000.0)]),
        }
        shown = {}
        for container in axes.containers:
            line, _, (bars,) = container.lines
            spans = [(segment[0][1], segment[1][1]) for segment in bars.get_segments()]
            shown[container.get_label()] = (list(line.get_xdata()), list(line.get_ydata()), spans)
        self.assertEqual(shown, expected)

    def test_memory_shows_w1_and_all_read_of_each_algorithm(self):
        axes = self.axes_of("memory_vs_P.png")
        self.assertEqual(axes.get_title(), "Memory of each algorithm while it classifies")
        self.assertEqual((axes.get_xlabel(), axes.get_ylabel()), ("P, hidden neurons", "bytes"))
        shown = {line.get_label(): (list(line.get_xdata()), list(line.get_ydata())) for line in axes.get_lines()}
        self.assertEqual(shown, {
            "Algorithm-3 (W1 stored): W1": ([5, 10, 25], [31400, 62800, 157000]),
            "Algorithm-3: W1 + all else read per image": ([5, 10, 25], [45337, 77300, 173017]),
            "Algorithm-2 (one column regenerated): W1": ([5], [6280]),
            "Algorithm-2: W1 + all else read per image": ([5], [19280]),
            "Algorithm-1 (every weight regenerated): W1": ([25], [8]),
            "Algorithm-1: W1 + all else read per image": ([25], [16108]),
        })

    def test_learning_curves_show_each_run_with_a_curve_under_its_P(self):
        figure = self.figures["learning_curves.png"]
        self.assertEqual(figure._suptitle.get_text(), "Learning curves")  # one run at each P
        error, correct = figure.axes[:2]
        self.assertEqual((error.get_xlabel(), error.get_ylabel()), ("epoch", "training mean squared error"))
        self.assertEqual((correct.get_xlabel(), correct.get_ylabel()), ("epoch", "test accuracy by Algorithm-3 [%]"))

        def lines(axes):
            return [(line.get_label(), list(line.get_xdata()), list(line.get_ydata())) for line in axes.get_lines()]

        self.assertEqual(lines(error), [("P = 5", [1, 2], [0.08, 0.06]), ("P = 25", [1, 2, 3], [0.05, 0.04, 0.035])])
        self.assertEqual(lines(correct), [("P = 5", [1, 2], [75.5, 80.25]), ("P = 25", [1, 2, 3], [88.0, 90.0, 91.5])])

    def test_the_learning_curves_title_counts_the_seeds_at_each_P(self):
        def title(runs):
            reports = [{"P": P, "seed": seed, "curve": [{"epoch": 1, "training_mse": 0.1, "test_accuracy": 50.0}]}
                       for P, seed in runs]
            with tempfile.TemporaryDirectory() as out, Kept_figures() as figures:
                plot_runs.plot_curves(reports, pathlib.Path(out))
            return figures["learning_curves.png"]._suptitle.get_text()

        self.assertEqual(title([(5, 1), (5, 2), (25, 1), (25, 2)]), "Learning curves (2 seeds per P)")
        self.assertEqual(title([(5, 1), (5, 2), (25, 3)]), "Learning curves (up to 2 seeds per P)")
        self.assertEqual(title([(5, 1), (25, 2), (50, 3)]), "Learning curves")

if __name__ == "__main__":
    unittest.main()
