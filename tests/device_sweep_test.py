#!/usr/bin/env python3
"""scripts/device-sweep.py on hand-written device checks of four networks (P = 10 and 25, seeds 1 and 2) on
two devices, with a fourth algorithm beside the three: the figures of its CSV recomputed from the checks, the
Markdown table's cells, the Pareto front, and what each plot shows, read back from matplotlib (Agg) as the
script leaves them. Needs matplotlib, as the script does: without it the test is skipped (status 77)."""
import csv
import importlib.util
import json
import pathlib
import statistics
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from kept_figures import Kept_figures  # noqa: E402  (ends the test as skipped without matplotlib)

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent / "scripts"
_spec = importlib.util.spec_from_file_location("device_sweep", SCRIPTS / "device-sweep.py")
device_sweep = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(device_sweep)

CHECK_COLUMNS = ("device algorithm real network_arithmetic P exact fits flash_bytes ram_bytes ram_static "
                 "stack_bytes cycles_per_image instructions_per_image images as_host as_program accuracy_images "
                 "correct program_correct_10000 note").split()

DATASHEET = """device,flash_bytes,ram_bytes,clock_mhz,volts,active_ma,current_source
ATmega328P,32768,2048,16,5,10,"a datasheet"
STM32F405,1048576,131072,168,3.3,40,"another"
LM3S6965,262144,65536,50,3.3,,"none"
"""

# The program's correct digits per network: (P, seed).
CORRECT = {(10, 1): 3396, (10, 2): 3418, (25, 1): 7101, (25, 2): 7110}
RAM_NOTE = "does not fit: needs at least 4108 bytes of RAM (824 static, 3284 of the export's working arrays), " \
           "the ATmega328P has 2048"
FLASH_NOTE = "does not fit: the export's constant tables alone take 82472 bytes of flash, the ATmega328P has 32768"


def check_rows(P, seed):
    """A device check's rows of the float network (P, seed): each algorithm on each device."""
    def row(device, algorithm, fits, flash, ram, cycles="", instructions="", images="", as_program="", note="",
            real="float"):
        return dict(device=device, algorithm=algorithm, real=real, network_arithmetic="float", P=P,
                    exact="yes" if real == "float" else "no", fits=fits, flash_bytes=flash, ram_bytes=ram,
                    ram_static=824, stack_bytes="", cycles_per_image=cycles, instructions_per_image=instructions,
                    images=images, as_host=images, as_program=as_program, accuracy_images=1, correct=1,
                    program_correct_10000=CORRECT[(P, seed)], note=note)
    k = 1 + seed * 100  # the cycles differ a little with the seed
    rows = [
        row("ATmega328P", "1", "yes", 7000 + P, 980, cycles=1_000_000 * P + k, images=1, as_program=1),
        row("ATmega328P", "2", "no", 7200, 824, note=RAM_NOTE),
        row("ATmega328P", "3", "no", "≥ 82472", "", note=FLASH_NOTE),
        # The fourth algorithm fits at P = 10 with seed 1 only: the group does not fit.
        row("ATmega328P", "4", "yes" if (P, seed) == (10, 1) else "no", 9000, 1900, cycles=5_000_000,
            images=3, as_program=3, note="" if (P, seed) == (10, 1) else "does not fit: needs 2100 bytes of RAM, "
                                                                       "the ATmega328P has 2048"),
        row("STM32F405", "1", "yes", 7300, 1400, instructions=100_000 * P + k, images=1, as_program=1),
        row("STM32F405", "2", "yes", 7400, 4500, instructions=20_000 * P + k, images=3, as_program=3),
        row("STM32F405", "3", "yes", 3140 * P, 1440, instructions=8_000 * P + k, images=3, as_program=3),
        row("STM32F405", "4", "yes", 7500, 2000, instructions=50_000 * P + k, images=3, as_program=2),
        # A double export of the float network: an approximation, which the sweep leaves out.
        row("STM32F405", "3", "yes", 6280 * P, 1500, instructions=9_000 * P, images=3, as_program=3, real="double"),
    ]
    return rows


class DeviceSweep(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.folder.name)
        for sub in ("checks", "networks", "out"):
            (root / sub).mkdir()
        for (P, seed) in CORRECT:
            name = "P%d-seed%d-float" % (P, seed)
            (root / "networks" / (name + ".json")).write_text(
                json.dumps({"arithmetic": "float", "P": P, "seed": seed, "epochs_run": 3}))
            with open(root / "checks" / (name + ".csv"), "w", newline="") as f:
                writer = csv.DictWriter(f, CHECK_COLUMNS, quoting=csv.QUOTE_ALL)
                writer.writeheader()
                writer.writerows(check_rows(P, seed))
        (root / "datasheet.csv").write_text(DATASHEET)
        with Kept_figures() as cls.figures:
            cls.status = device_sweep.main(["--checks", str(root / "checks"), "--networks", str(root / "networks"),
                                            "--datasheet", str(root / "datasheet.csv"), "--out", str(root / "out")])
        cls.written = sorted(p.name for p in (root / "out").iterdir())
        with open(root / "out" / "device-sweep.csv", newline="") as f:
            cls.rows = {(r["device"], int(r["P"]), r["algorithm"]): r for r in csv.DictReader(f)}
        cls.markdown = (root / "out" / "device-sweep.md").read_text()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_everything_is_written_with_a_row_per_device_P_and_algorithm_of_the_exact_exports(self):
        self.assertEqual(self.status, 0)
        self.assertEqual(self.written, ["accuracy_vs_memory.png", "accuracy_vs_time.png", "device-sweep.csv",
                                        "device-sweep.md", "largest_P.png"])
        self.assertEqual(sorted(self.figures), ["accuracy_vs_memory.png", "accuracy_vs_time.png", "largest_P.png"])
        self.assertEqual(sorted(self.rows), sorted((d, P, a) for d in ("ATmega328P", "STM32F405") for P in (10, 25)
                                                   for a in "1234"))
        self.assertEqual({r["arithmetic"] for r in self.rows.values()}, {"float"})

    def test_the_accuracy_is_the_mean_and_spread_over_seeds_of_the_programs(self):
        for P in (10, 25):
            values = [CORRECT[(P, s)] / 100 for s in (1, 2)]
            for key in [k for k in self.rows if k[1] == P]:
                row = self.rows[key]
                self.assertEqual(row["seeds"], "1 2")
                self.assertAlmostEqual(float(row["accuracy_mean"]), statistics.mean(values), places=4)
                self.assertAlmostEqual(float(row["accuracy_sd"]), statistics.stdev(values), places=4)
                self.assertEqual((float(row["accuracy_min"]), float(row["accuracy_max"])), (min(values), max(values)))

    def test_time_and_energy_at_the_devices_clock_and_current(self):
        cases = [  # (device, P, algorithm, counted per image (mean over the seeds), MHz, V, mA)
            ("ATmega328P", 10, "1", 10_000_000 + 151, 16, 5, 10),
            ("ATmega328P", 25, "1", 25_000_000 + 151, 16, 5, 10),
            ("STM32F405", 25, "3", 200_000 + 151, 168, 3.3, 40),
            ("STM32F405", 10, "4", 500_000 + 151, 168, 3.3, 40),
        ]
        for device, P, algorithm, counted, mhz, volts, ma in cases:
            with self.subTest(device=device, P=P, algorithm=algorithm):
                row = self.rows[(device, P, algorithm)]
                column = "cycles_per_image" if device.startswith("ATmega") else "instructions_per_image"
                self.assertAlmostEqual(float(row[column]), counted)
                ms = counted / (mhz * 1000)
                self.assertAlmostEqual(float(row["ms_per_image"]), ms, places=3)
                self.assertAlmostEqual(float(row["energy_mj_per_image"]), volts * ma * ms / 1000, places=3)

    def test_what_does_not_fit_gives_the_least_it_needs_and_no_time(self):
        cases = [  # (P, algorithm, fits, flash, RAM)
            (10, "2", "no", 7200, 4108),
            (25, "3", "no", 82472, None),  # not linked: its RAM is not known
            (10, "4", "no", 9000, 2100),  # fits with one seed, not with the other
            (25, "1", "yes", 7025, 980),
        ]
        for P, algorithm, fits, flash, ram in cases:
            with self.subTest(P=P, algorithm=algorithm):
                row = self.rows[("ATmega328P", P, algorithm)]
                self.assertEqual((row["fits"], row["flash_bytes"], row["ram_bytes"]),
                                 (fits, str(flash), str(ram) if ram else ""))
                self.assertEqual(row["sizes"], "measured" if fits == "yes" else "at least")
                self.assertEqual(row["ms_per_image"] == "", fits != "yes")

    def test_agreement_counts_the_images_over_seeds(self):
        row = self.rows[("STM32F405", 10, "4")]
        self.assertEqual((row["images"], row["as_program"], row["agreement"]), ("6", "4", "%.10g" % (4 / 6)))

    def test_the_table_gives_each_cell_its_time_and_energy_or_why_it_does_not_fit(self):
        lines = self.markdown.splitlines()
        header = next(line for line in lines if line.startswith("| device"))
        self.assertEqual(header, "| device | algorithm | P = 10 (34.07 ± 0.16 %) | P = 25 (71.06 ± 0.06 %) |")
        cells = {tuple(c.strip() for c in line.strip("|").split("|")[:2]): [c.strip() for c in
                                                                             line.strip("|").split("|")[2:]]
                 for line in lines if line.startswith("| ATmega") or line.startswith("| STM32")}
        self.assertEqual(cells[("ATmega328P", "1")], ["625 ms, 31.3 mJ", "1.56 s, 78.1 mJ"])
        self.assertEqual(cells[("ATmega328P", "2")], ["does not fit (RAM)", "does not fit (RAM)"])
        self.assertEqual(cells[("ATmega328P", "3")], ["does not fit (flash)", "does not fit (flash)"])
        self.assertEqual(cells[("STM32F405", "3")], ["477 µs, 63 µJ", "1.19 ms, 157 µJ"])
        self.assertIn("bit for bit on 40 of the 44 images", self.markdown)

    def test_the_pareto_front_keeps_what_nothing_is_both_faster_and_more_accurate_than(self):
        points = [(1.0, 50.0), (2.0, 50.0), (2.0, 60.0), (3.0, 55.0), (5.0, 70.0), (0.5, 40.0), (5.0, 69.0)]
        self.assertEqual(device_sweep.pareto(points), [(0.5, 40.0), (1.0, 50.0), (2.0, 60.0), (5.0, 70.0)])

    def panel(self, figure, title):
        axes = self.figures[figure].axes
        k = next(k for k, a in enumerate(axes) if a.get_title(loc="left") == title)
        return axes[k], axes[k + 1]  # the device's panel, and its strip of what does not fit

    def test_accuracy_against_time_rings_the_front_and_sets_aside_what_does_not_fit(self):
        main, strip = self.panel("accuracy_vs_time.png", "STM32F405")
        rings = [c for c in main.collections if c.get_sizes()[0] == 150]
        self.assertEqual(len(rings), 1)
        # Algorithm-3 is the fastest at both P: it alone is on the front.
        expected = sorted((8_000 * P + 151) / 168000 for P in (10, 25))
        self.assertEqual([round(x, 6) for x, _ in sorted(rings[0].get_offsets().tolist())],
                         [round(x, 6) for x in expected])
        self.assertEqual([c for c in strip.collections if len(c.get_offsets())], [])
        main, strip = self.panel("accuracy_vs_time.png", "ATmega328P")
        aside = sorted(tuple(p) for c in strip.collections for p in c.get_offsets().tolist())
        # Algorithms 2, 3 and 4 (columns 1, 2, 3) at both P: the program's accuracy there.
        self.assertEqual(aside, sorted((x, y) for x in (1, 2, 3) for y in (34.07, 71.055)))
        shown = sorted(tuple(p) for c in main.collections if c.get_sizes()[0] != 150 for p in c.get_offsets().tolist())
        self.assertEqual([round(y, 3) for _, y in shown], [34.07, 71.055])

    def test_accuracy_against_memory_shows_each_devices_memory(self):
        ram, flash = self.figures["accuracy_vs_memory.png"].axes[:2]
        # The datasheet's LM3S6965 is not in the sweep, nor its memory.
        self.assertEqual(sorted(line.get_xdata()[0] for line in ram.lines), [2048, 131072])
        self.assertEqual(sorted(line.get_xdata()[0] for line in flash.lines), [32768, 1048576])
        xs = sorted(p[0] for c in flash.collections for p in c.get_offsets().tolist())
        self.assertIn(82472, xs)  # Algorithm-3 on the ATmega328P at P = 25: the tables it needs

    def test_the_largest_P_that_fits_per_device_and_algorithm(self):
        axis = self.figures["largest_P.png"].axes[0]
        heights = {}
        for container, algorithm in zip(axis.containers, "1234"):
            for device, bar in zip(("ATmega328P", "STM32F405"), container):
                heights[(device, algorithm)] = bar.get_height()
        self.assertEqual(heights, {("ATmega328P", "1"): 25, ("ATmega328P", "2"): 0, ("ATmega328P", "3"): 0,
                                   ("ATmega328P", "4"): 0, ("STM32F405", "1"): 25, ("STM32F405", "2"): 25,
                                   ("STM32F405", "3"): 25, ("STM32F405", "4"): 25})


if __name__ == "__main__":
    unittest.main()
