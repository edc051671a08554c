#!/usr/bin/env python3
"""scripts/runs-to-csv.py on hand-written reports: one of today's (Algorithm-3 and -1 tested), one of an
older runner without the later keys, and runs that failed or ended. Standard library only, like the script."""
import csv
import io
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SCRIPT = HERE.parent / "scripts" / "runs-to-csv.py"
NEW = HERE / "runs_to_csv" / "new_report.json"
OLD = HERE / "runs_to_csv" / "old_report.json"
LATER_PER_ALGORITHM = ["t_us_min", "t_us_median", "t_us_max", "repeats_agree", "mem_w1", "mem_w1_tiles",
                       "mem_other", "sines", "logistic_steps", "multiply_adds", "exponentials"]
LATER = ["schema_version", "p_replaced", "repeats", "outputs_agree", "total_ms", "stage_fh_ms",
         "stage_algorithm_1_ms", "version", "compiler", "cpu_model", "cpu_mhz", "host", "start_time"]


def gather(*paths):
    done = subprocess.run([sys.executable, str(SCRIPT), *map(str, paths)], capture_output=True, text=True)
    return done.returncode, list(csv.DictReader(io.StringIO(done.stdout))), done.stderr


class RunsToCsv(unittest.TestCase):
    def setUp(self):
        status, rows, errors = gather(NEW, OLD)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual([row["file"] for row in rows], [str(NEW), str(OLD)])
        self.new, self.old = rows

    def test_later_columns_hold_the_values_of_their_own_keys(self):
        # Every value differs from its neighbours', so a column shifted or swapped shows.
        expected = {
            "schema_version": "2", "p_replaced": "false", "repeats": "2", "outputs_agree": "true",
            "total_ms": "2980.604766", "stage_fh_ms": "429.984079", "stage_training_ms": "445.504624",
            "stage_algorithm_2_ms": "", "stage_algorithm_1_ms": "1564.268198",
            "version": "cdf6115", "compiler": "GNU 12.2.0", "cpu_mhz": "2445.404",
            "start_time": "2026-12-22T11:56:46+00:00",
            "alg3_t_us_min": "7.01", "alg3_t_us_max": "7.5", "alg3_repeats_agree": "true",
            "alg3_mem_w1": "31400", "alg3_mem_w1_tiles": "0", "alg3_mem_other": "13937",
            "alg3_sines": "0", "alg3_multiply_adds": "3985", "alg3_exponentials": "10",
            "alg1_t_us_min": "150.5", "alg1_t_us_median": "156.4234454", "alg1_t_us_max": "160.25",
            "alg1_repeats_agree": "false", "alg1_mem_w1": "8", "alg1_mem_w1_tiles": "6144",
            "alg1_sines": "3925", "alg1_logistic_steps": "7850",
            "alg3_accuracy": "21.6", "alg1_correct": "2160", "fp_w2": "693530594b785ae1",
        }
        self.assertEqual({key: self.new[key] for key in expected}, expected)

    def test_the_first_columns_hold_the_values_of_their_own_keys(self):
        # r, A and B differ, and so do the two tests' times: a column taken from
        # its neighbour, or a test's from the other test, shows.
        expected = {
            "network": "Quorbel-784:5:10", "P": "5", "epochs_run": "1", "seed": "7",
            "r": "1.885", "A": "0.3", "B": "5.9", "tpattern": "T-pattern-3",
            "alg3_correct": "2160", "alg3_all_t_ms": "70.924945", "alg3_t_per_image_ms": "0.007092494499999999",
            "alg1_accuracy": "21.6", "alg1_all_t_ms": "1564.234454", "alg1_t_per_image_ms": "0.1564234454",
            "total_min": "0", "total_s": "2",
            "fp_w1": "d5816115edf115b7", "fp_fh": "4d556310685844f0", "fp_w2_start": "26a531089f2a1e91",
            "fp_outputs": "aa3154576abf6504",
            "stage_load_mnist_ms": "51.018855", "stage_tpattern_ms": "0.089909", "stage_w1_w2_ms": "0.172363",
            "stage_algorithm_3_ms": "70.953479", "cpu_model": "AMD EPYC", "host": "vm",
            "loaded_network_sha256": "",
            "alg3_t_us_median": "7.092494499999999", "alg3_logistic_steps": "0", "alg3_mem_w1_tiles": "0",
            "alg1_mem_other": "13937", "alg1_multiply_adds": "3985", "alg1_exponentials": "10",
        }
        self.assertEqual({key: self.new[key] for key in expected}, expected)

    def test_a_loaded_network_has_its_file_hash_and_no_w2_start(self):
        report = json.loads(NEW.read_text())
        report["provenance"]["network_file"] = {"path": "net.json", "sha256": "b" * 64}
        report["fingerprints"]["w2_start"] = None
        with tempfile.TemporaryDirectory() as folder:
            loaded = pathlib.Path(folder) / "loaded.json"
            loaded.write_text(json.dumps(report))
            status, rows, errors = gather(loaded)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual((rows[0]["loaded_network_sha256"], rows[0]["fp_w2_start"], rows[0]["fp_w2"]),
                         ("b" * 64, "", "693530594b785ae1"))

    def test_a_float_reads_back_to_the_same_double(self):
        report = json.loads(NEW.read_text())
        self.assertEqual(float(self.new["alg3_t_us_median"]), report["algorithms"][0]["t_per_image_us"]["median"])
        self.assertEqual(float(self.new["alg3_t_per_image_ms"]), report["algorithms"][0]["t_per_image_ms"])

    def test_an_untested_algorithm_leaves_all_its_columns_empty(self):
        for key in ["correct", "accuracy", "all_t_ms", "t_per_image_ms"] + LATER_PER_ALGORITHM:
            with self.subTest(key=key):
                self.assertEqual(self.new[f"alg2_{key}"], "")

    def test_an_older_report_fills_its_own_columns_and_leaves_the_later_ones_empty(self):
        filled = {"P": "25", "alg3_correct": "9042", "alg3_accuracy": "90,42", "total_s": "13",
                  "fp_outputs": "5555555555555555"}
        self.assertEqual({key: self.old[key] for key in filled}, filled)
        later = LATER + [f"{name}_{key}" for name in ("alg3", "alg2", "alg1") for key in LATER_PER_ALGORITHM]
        self.assertEqual({key: self.old[key] for key in later}, {key: "" for key in later})

    def test_a_run_that_failed_or_ended_is_a_row_with_its_outcome_and_empty_figures(self):
        failed = {"schema_version": 2, "outcome": "failed", "stage": "w1_w2", "error": "Floating point overflow.",
                  "place": {"row": 0, "column": 13, "last_finite": -4.896794005780533e+270},
                  "place_text": "at W1[0][13] (row 0, column 13); the last finite value, W1[0][12], is "
                                "-4.896794005780533e+270",
                  "messages": [], "P": 25, "p_replaced": False, "seed": 1, "seed_from_clock": False, "r": 2.5,
                  "A": 0.3, "B": None, "tpattern": "T-pattern-3", "repeats": 1, "total": {"ms": 81.25},
                  "stage_ms": {"load_mnist": 48.5, "tpattern": 0.25}, "provenance": {"version": "abc1234"},
                  "start_time": "2026-12-24T10:00:00+00:00"}
        ended = {"outcome": "ended", "error": "", "messages": ["No File"], "P": 3, "tpattern": "T-pattern-9",
                 "seed": None, "start_time": "2026-12-24T10:00:00+00:00"}  # as the first windows saved it
        with tempfile.TemporaryDirectory() as folder:
            paths = [pathlib.Path(folder) / name for name in ("failed.json", "ended.json")]
            for path, report in zip(paths, (failed, ended)):
                path.write_text(json.dumps(report))
            status, rows, errors = gather(NEW, *paths)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual([row["outcome"] for row in rows], ["complete", "failed", "ended"])
        new, failed_row, ended_row = rows
        self.assertEqual((new["failed_stage"], new["error"], new["place"]), ("", "", ""))
        self.assertEqual({key: failed_row[key] for key in ("P", "seed", "r", "A", "B", "tpattern", "failed_stage",
                                                           "error", "total_ms", "stage_tpattern_ms", "version")},
                         {"P": "25", "seed": "1", "r": "2.5", "A": "0.3", "B": "", "tpattern": "T-pattern-3",
                          "failed_stage": "w1_w2", "error": "Floating point overflow.", "total_ms": "81.25",
                          "stage_tpattern_ms": "0.25", "version": "abc1234"})
        self.assertEqual(failed_row["place"], failed["place_text"])
        self.assertEqual((ended_row["P"], ended_row["tpattern"], ended_row["failed_stage"]), ("3", "T-pattern-9", ""))
        figures = ["network", "epochs_run", "total_min", "total_s", "fp_w1", "fp_outputs"] + [
            f"{name}_{key}" for name in ("alg3", "alg2", "alg1") for key in ["correct", "accuracy"] + LATER_PER_ALGORITHM]
        for row in (failed_row, ended_row):
            self.assertEqual({key: row[key] for key in figures}, {key: "" for key in figures})

    def test_a_file_without_a_report_is_named_left_out_and_fails_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            empty = pathlib.Path(folder) / "failed.json"
            empty.write_text("")
            number = pathlib.Path(folder) / "number.json"
            number.write_text("25")
            status, rows, errors = gather(NEW, empty, number, OLD)
        self.assertEqual(status, 1)
        self.assertEqual([row["file"] for row in rows], [str(NEW), str(OLD)])
        self.assertIn(f"runs-to-csv: {empty}: no report", errors)
        self.assertIn(f"runs-to-csv: {number}: no report (the JSON is a number, not an object)", errors)

    def test_json_of_another_shape_is_named_in_one_line(self):
        report = json.loads(NEW.read_text())
        cases = [
            ("a number", "42", "no report (the JSON is a number, not an object)"),
            ("a list of numbers", "[1, 2]", "no report (the JSON is a list whose element 1 is a number, not a run's object)"),
            ("an object of something else", '{"P": 25}', 'no report (it has no "algorithms")'),
            ("tests as a text", json.dumps(dict(report, algorithms="Algorithm-3")),
             'no report ("algorithms" is a text, not a list of tests)'),
            ("a test of null", json.dumps(dict(report, algorithms=[None])), "no report (test 1 is null, not an object)"),
            ("P as a list", json.dumps(dict(report, P=[25])), 'no report ("P" is a list, not a whole number)'),
            ("nested 100000 deep", "[" * 100000 + "]" * 100000, "no report (its JSON is nested too deep for a report)"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, text, said in cases:
                with self.subTest(name):
                    path = pathlib.Path(folder) / "odd.json"
                    path.write_text(text)
                    status, rows, errors = gather(path, OLD)
                    self.assertEqual(status, 1)
                    self.assertEqual([row["file"] for row in rows], [str(OLD)])
                    self.assertEqual(errors.splitlines(), [f"runs-to-csv: {path}: {said}"])

    def test_the_windows_saved_array_gives_a_row_per_run(self):
        failed = {"outcome": "failed", "error": "No File", "messages": ["No File"], "P": 25, "tpattern": "Absent",
                  "seed": None, "start_time": "2026-12-22T11:56:46+00:00"}
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "window.json"
            path.write_text(json.dumps([json.loads(NEW.read_text()), failed, json.loads(OLD.read_text())]))
            status, rows, errors = gather(path)
        self.assertEqual(status, 0)
        self.assertEqual([row["file"] for row in rows], [f"{path}#1", f"{path}#2", f"{path}#3"])
        self.assertEqual([row["P"] for row in rows], [self.new["P"], "25", self.old["P"]])
        self.assertEqual([row["outcome"] for row in rows], ["complete", "failed", "complete"])
        self.assertEqual((rows[1]["error"], rows[1]["alg3_correct"]), ("No File", ""))
        self.assertEqual(errors, "")


if __name__ == "__main__":
    unittest.main()
