#!/usr/bin/env python3
"""Draws the results of quorbel-run's JSON reports as PNG plots.

Usage: scripts/plot-runs.py RESULT.json|FOLDER... --out DIR

A folder stands for the *.json files in it. Writes into DIR:
  accuracy_vs_P.png        test accuracy against P, every run a point
  time_per_image_vs_P.png  time per test image against P for each algorithm,
                           log scale; the bars span the repeats (min to max)
  memory_vs_P.png          bytes of W1 each algorithm holds against P, and W1
                           with everything else read per image, log scale
  learning_curves.png      training MSE and Algorithm-3's test accuracy after
                           every epoch, of the runs made with --curve
  confusion_matrix.png     the confusion matrix of the most accurate run
  parameter_map.png        when the runs vary two of r, A and B: a point per
                           run, its colour the accuracy, a run that failed
                           marked by the stage it failed in; the default
                           parameters ringed
Runs that failed or ended early are drawn on the map alone. Needs matplotlib
(Debian: python3-matplotlib); a python3 without it hands the run to Debian's
/usr/bin/python3. A file that holds no report is named on stderr and left out;
the exit status is then 1 (2 without any report).
"""
import argparse
import os
import pathlib
import statistics
import sys

DEBIAN_PYTHON = "/usr/bin/python3"
try:
    import matplotlib
except ImportError:
    # Another python3 first on PATH (pyenv, a venv) need not see Debian's matplotlib.
    # A venv's python is a link to Debian's but does not see its packages, so compare paths as they are.
    if os.path.exists(DEBIAN_PYTHON) and sys.executable != DEBIAN_PYTHON:
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    print(f"plot-runs: {sys.executable} cannot import matplotlib: apt-get install python3-matplotlib",
          file=sys.stderr)
    sys.exit(1)

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402

from run_reports import all_runs  # noqa: E402

ALGORITHMS = ["Algorithm-3", "Algorithm-2", "Algorithm-1", "Algorithm-4"]
STYLE = {
    "Algorithm-3": ("tab:blue", "o"),
    "Algorithm-2": ("tab:orange", "s"),
    "Algorithm-1": ("tab:green", "^"),
    "Algorithm-4": ("tab:purple", "D"),
}
WHAT = {
    "Algorithm-3": "Algorithm-3 (W1 stored)",
    "Algorithm-2": "Algorithm-2 (one column regenerated)",
    "Algorithm-1": "Algorithm-1 (every weight regenerated)",
    "Algorithm-4": "Algorithm-4 (row by row, one weight)",
}


# The window's parameters: the map rings them.
DEFAULTS = {"r": 1.885, "A": 0.3, "B": 5.9}
# A failed run's marker on the map, by the stage it failed in.
FAILED_STYLE = {
    "w1_w2": ("x", "tab:red", "W1 left the doubles"),
    "fh": ("s", "tab:orange", "fh failed"),
    "training": ("^", "tab:purple", "training failed"),
    "algorithm_3": ("v", "tab:brown", "a test failed"),
    "algorithm_2": ("v", "tab:brown", "a test failed"),
    "algorithm_1": ("v", "tab:brown", "a test failed"),
    "algorithm_4": ("v", "tab:brown", "a test failed"),
}
OTHER_FAILURE = ("D", "tab:gray", "failed or ended elsewhere")


def complete(report):
    if not isinstance(report, dict):
        raise TypeError("not a JSON object")
    return report.get("outcome", "complete") == "complete"


def load(arguments):
    """The complete reports, and all reports, failed and ended runs too."""
    runs, status = all_runs(arguments, "plot-runs", ["seed"], ["accuracy"])
    return [report for _, report, done in runs if done], [report for _, report, _ in runs], status


def tests(report):
    return {test["name"]: test for test in report["algorithms"]}


def accuracy(test):
    value = test["accuracy"]
    return float(value.replace(",", ".")) if isinstance(value, str) else value  # older reports held the text


def p_axis(axes, ps):
    """A log axis of P with the values of the sweep as its ticks."""
    axes.set_xscale("log")
    axes.set_xticks(ps)
    axes.xaxis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
    axes.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
    axes.set_xlabel("P, hidden neurons")


def finish(figure, axes, path, title):
    axes.set_title(title)
    axes.grid(True, which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)


def plot_accuracy(reports, out):
    figure, axes = plt.subplots(figsize=(6.4, 4.2))
    by_p = {}
    for report in reports:
        first = report["algorithms"][0]
        by_p.setdefault(report["P"], []).append(accuracy(first))
    ps = sorted(by_p)
    for p in ps:
        axes.scatter([p] * len(by_p[p]), by_p[p], color="tab:blue", s=18, alpha=0.6)
    axes.plot(ps, [statistics.median(by_p[p]) for p in ps], color="tab:blue", marker="_", markersize=12,
              label="median of the runs")
    p_axis(axes, ps)
    axes.set_ylabel("test accuracy [%] (the same for every algorithm)")
    axes.legend()
    finish(figure, axes, out / "accuracy_vs_P.png", "Accuracy against P")


def plot_time(reports, out):
    figure, axes = plt.subplots(figsize=(6.4, 4.2))
    for name in ALGORITHMS:
        points = {}
        for report in reports:
            test = tests(report).get(name)
            if not test:
                continue
            spread = test.get("t_per_image_us")
            if spread is None:  # an older report: its one reading in ms
                us = float(str(test["t_per_image_ms"]).replace(",", ".")) * 1000
                spread = {"min": us, "median": us, "max": us}
            points.setdefault(report["P"], []).append(spread)
        if not points:
            continue
        ps = sorted(points)
        median = [statistics.median(s["median"] for s in points[p]) for p in ps]
        low = [min(s["min"] for s in points[p]) for p in ps]
        high = [max(s["max"] for s in points[p]) for p in ps]
        colour, marker = STYLE[name]
        axes.errorbar(ps, median, yerr=[[m - l for m, l in zip(median, low)], [h - m for m, h in zip(median, high)]],
                      color=colour, marker=marker, capsize=3, label=WHAT[name])
    p_axis(axes, sorted({r["P"] for r in reports}))
    axes.set_yscale("log")
    axes.set_ylabel("time per test image [µs]")
    axes.legend(fontsize=8)
    finish(figure, axes, out / "time_per_image_vs_P.png", "Time per image: median, bars from min to max")


def plot_memory(reports, out):
    figure, axes = plt.subplots(figsize=(6.4, 4.2))
    drawn = False
    for name in ALGORITHMS:
        points = {}
        for report in reports:
            test = tests(report).get(name)
            if test and "memory_bytes" in test:
                points[report["P"]] = test["memory_bytes"]
        if not points:
            continue
        drawn = True
        ps = sorted(points)
        colour, marker = STYLE[name]
        axes.plot(ps, [points[p]["w1"] for p in ps], color=colour, marker=marker, label=f"{WHAT[name]}: W1")
        # Markers on every line: a test made at one P only is a single point.
        axes.plot(ps, [points[p]["w1"] + points[p]["other"] for p in ps], color=colour, linestyle="--",
                  marker=marker, fillstyle="none", label=f"{name}: W1 + all else read per image")
    p_axis(axes, sorted({r["P"] for r in reports}))
    axes.set_yscale("log")
    axes.set_ylabel("bytes")
    if drawn:
        axes.legend(fontsize=7)
    finish(figure, axes, out / "memory_vs_P.png", "Memory of each algorithm while it classifies")


def plot_curves(reports, out):
    figure, (error, correct) = plt.subplots(1, 2, figsize=(9.6, 4.2))
    with_curve = sorted((r for r in reports if r.get("curve")), key=lambda r: (r["P"], r["seed"]))
    colours = {p: plt.cm.viridis(i / max(1, len({r["P"] for r in with_curve}) - 1))
               for i, p in enumerate(sorted({r["P"] for r in with_curve}))}
    labelled = set()
    for report in with_curve:
        curve = report["curve"]
        epochs = [point["epoch"] for point in curve]
        label = None if report["P"] in labelled else f"P = {report['P']}"
        labelled.add(report["P"])
        style = dict(color=colours[report["P"]], marker=".", linewidth=1, label=label)
        error.plot(epochs, [point["training_mse"] for point in curve], **style)
        correct.plot(epochs, [point["test_accuracy"] for point in curve], **style)
    error.set_ylabel("training mean squared error")
    correct.set_ylabel("test accuracy by Algorithm-3 [%]")
    for axes in (error, correct):
        axes.set_xlabel("epoch")
        axes.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True, min_n_ticks=1))
        axes.grid(True, alpha=0.3)
        if not with_curve:
            axes.text(0.5, 0.5, "no run was made with --curve", ha="center", va="center", transform=axes.transAxes)
    if with_curve:
        correct.legend(fontsize=7, loc="center left", bbox_to_anchor=(1.02, 0.5))
    # Counted at each P: runs at other P with other seeds are not repeats.
    seeds = {len({r["seed"] for r in with_curve if r["P"] == p}) for p in colours}
    most = max(seeds, default=0)
    figure.suptitle("Learning curves" + ("" if most < 2 else f" ({most} seeds per P)" if len(seeds) == 1
                                         else f" (up to {most} seeds per P)"))
    figure.tight_layout()
    figure.savefig(out / "learning_curves.png", dpi=110)
    plt.close(figure)


def plot_confusion(reports, out):
    with_matrix = [r for r in reports if "confusion" in r["algorithms"][0]]
    figure, axes = plt.subplots(figsize=(5.6, 5.0))
    if not with_matrix:
        axes.text(0.5, 0.5, "no report holds a confusion matrix", ha="center", va="center")
        finish(figure, axes, out / "confusion_matrix.png", "Confusion matrix")
        return
    best = max(with_matrix, key=lambda r: accuracy(r["algorithms"][0]))
    matrix = best["algorithms"][0]["confusion"]
    image = axes.imshow(matrix, cmap="Blues")
    for row in range(10):
        for column in range(10):
            value = matrix[row][column]
            axes.text(column, row, str(value), ha="center", va="center", fontsize=6,
                      color="white" if value > max(map(max, matrix)) / 2 else "black")
    axes.set_xticks(range(10))
    axes.set_yticks(range(10))
    axes.set_xlabel("predicted digit")
    axes.set_ylabel("true digit")
    figure.colorbar(image, ax=axes, fraction=0.046)
    agree = "" if best.get("outputs_agree", True) else " (the tests differ: Algorithm-3's)"
    title = f"Confusion matrix, P = {best['P']}, {accuracy(best['algorithms'][0]):.2f} %{agree}"
    axes.set_title(title, fontsize=10)
    figure.tight_layout()
    figure.savefig(out / "confusion_matrix.png", dpi=110)
    plt.close(figure)


def varied(reports):
    """Which of r, A and B take more than one value among the runs, in that order."""
    return [key for key in ("r", "A", "B") if len({r.get(key) for r in reports if r.get(key) is not None}) > 1]


def plot_map(everything, out):
    x_key, y_key = varied(everything)[:2]
    placed = [r for r in everything if r.get(x_key) is not None and r.get(y_key) is not None]
    figure, axes = plt.subplots(figsize=(6.8, 5.0))
    done = [r for r in placed if complete(r)]
    if done:
        points = axes.scatter([r[x_key] for r in done], [r[y_key] for r in done],
                              c=[accuracy(r["algorithms"][0]) for r in done], cmap="viridis", marker="o", s=70,
                              edgecolors="black", linewidths=0.4, zorder=3)
        figure.colorbar(points, ax=axes, label="test accuracy [%]")
    labelled = set()
    for report in placed:
        if complete(report):
            continue
        marker, colour, label = FAILED_STYLE.get(report.get("stage"), OTHER_FAILURE)
        axes.scatter([report[x_key]], [report[y_key]], marker=marker, color=colour, s=60, zorder=3,
                     label=None if label in labelled else label)
        labelled.add(label)
    default = (DEFAULTS[x_key], DEFAULTS[y_key])
    axes.scatter([default[0]], [default[1]], marker="o", s=260, facecolors="none", edgecolors="black",
                 linewidths=1.5, zorder=4, label=f"the window's default ({x_key} = {default[0]}, {y_key} = {default[1]})")
    axes.set_xlabel(x_key)
    axes.set_ylabel(y_key)
    axes.legend(fontsize=7, loc="upper left", bbox_to_anchor=(0, -0.14), ncol=2, frameon=False)
    ps = sorted({r["P"] for r in placed if r.get("P") is not None})
    failed = sum(1 for r in placed if not complete(r))
    title = f"Accuracy over {x_key} and {y_key}" + (f", P = {ps[0]}" if len(ps) == 1 else "")
    axes.set_title(f"{title}: {len(done)} runs complete, {failed} failed", fontsize=10)
    axes.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(out / "parameter_map.png", dpi=110)
    plt.close(figure)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results", nargs="+", help="JSON reports, or folders of them")
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    options = parser.parse_args(arguments)
    reports, everything, status = load(options.results)
    mapped = len(varied(everything)) >= 2
    if not reports and not mapped:
        print("plot-runs: no report to plot" + (" (no run completed)" if everything else ""), file=sys.stderr)
        return 2
    out = pathlib.Path(options.out)
    out.mkdir(parents=True, exist_ok=True)
    if reports:
        for plot in (plot_accuracy, plot_time, plot_memory, plot_curves, plot_confusion):
            try:
                plot(reports, out)
            except (KeyError, TypeError, ValueError, AttributeError, IndexError) as error:
                # The members every plot needs are checked on loading; the optional ones here.
                print(f"plot-runs: a report's member for {plot.__name__[5:]} has another shape than a report's "
                      f"({type(error).__name__}: {error}); that plot is not drawn", file=sys.stderr)
                status = 1
    if mapped:
        plot_map(everything, out)
    print(f"plot-runs: {len(everything)} runs drawn into {out}" + (", with the parameter map" if mapped else ""),
          file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
