#!/usr/bin/env python3
"""The report of scripts/device-sweep.sh: joins the device checks of its
networks into one CSV, a Markdown table and three plots.

    device-sweep.py --checks DIR --networks DIR --datasheet FILE --out DIR

Each DIR/NAME.csv of --checks is scripts/device-check.sh --csv of the network
file NAME.json of --networks (its P, seed, epochs and arithmetic are read from
there). Rows whose export is not in the network's own arithmetic are left out:
the sweep is of networks that every device computes exactly. The datasheet
gives each device's memory, clock, supply and typical active current.

Writes, in --out:
  device-sweep.csv     one row per device, P, arithmetic and algorithm (the
                       columns are described in COLUMNS below)
  device-sweep.md      per device and algorithm, the time and energy of an
                       image at every P, or why it does not fit
  accuracy_vs_time.png per device: accuracy against time per image, the Pareto
                       front marked, what does not fit beside it
  accuracy_vs_memory.png  accuracy against RAM and against flash, with every
                       device's memory
  largest_P.png        the largest P swept that fits, per device and algorithm
"""
import argparse
import csv
import json
import os
import re
import statistics
import sys

# (column, what it holds)
COLUMNS = [
    ("device", "the device"),
    ("P", "hidden neurons"),
    ("arithmetic", "what the network was trained in and exported to"),
    ("algorithm", "the export's algorithm"),
    ("seeds", "the seeds of the networks, space-separated"),
    ("epochs", "the training epochs"),
    ("fits", "yes: it ran on the device for every seed; no: it does not fit (or avr-gcc cannot build it); failed"),
    ("flash_bytes", "the firmware's flash (text + data)"),
    ("flash_has", "the device's flash"),
    ("ram_bytes", "static data + the stack's peak where it ran; where it did not, the least it needs"),
    ("ram_has", "the device's RAM"),
    ("sizes", "measured (it ran), or at least (it did not: the bytes it would need at the least)"),
    ("cycles_per_image", "AVR: mean clock cycles per image (simavr)"),
    ("instructions_per_image", "Cortex-M: mean instructions per image (qemu -icount)"),
    ("clock_mhz", "the device's clock"),
    ("ms_per_image", "cycles, or instructions at one per cycle (a lower bound), at the device's clock"),
    ("volts", "the supply the current is given for"),
    ("active_ma", "the datasheet's typical active current (see current_source)"),
    ("energy_mj_per_image", "volts x active_ma x ms_per_image; empty without a current"),
    ("accuracy_mean", "the program's accuracy on all 10000 test images, % (mean over seeds)"),
    ("accuracy_sd", "its sample standard deviation over seeds (empty for one seed)"),
    ("accuracy_min", "the lowest over seeds"),
    ("accuracy_max", "the highest over seeds"),
    ("images", "test images classified on the device, over all seeds"),
    ("as_program", "of them, with the program's ten outputs, bit for bit"),
    ("as_host", "of them, with the host build's digit and outputs"),
    ("agreement", "as_program / images"),
    ("note", "why it does not fit or failed"),
    ("current_source", "where active_ma comes from"),
]


def number(text):
    """A figure of a device check: an int, a float, or None for an empty field."""
    text = (text or "").replace("≥", "").strip()
    if not text:
        return None
    return int(text) if re.fullmatch(r"-?[0-9]+", text) else float(text)


def algorithm_key(name):
    return (0, int(name), "") if name.isdigit() else (1, 0, name)


def read_datasheet(path):
    with open(path, newline="", encoding="utf-8") as f:
        return {row["device"]: row for row in csv.DictReader(f)}


def least_ram(note):
    """The bytes of RAM that a row's note says it needs at the least (its RAM column has the static data only)."""
    found = re.search(r"needs (?:at least )?([0-9]+) bytes of RAM", note)
    return int(found.group(1)) if found else None


def read_checks(checks, networks):
    """The device checks' rows of exact exports, each with its network's P, seed, epochs and arithmetic."""
    rows = []
    for name in sorted(os.listdir(checks)):
        if not name.endswith(".csv"):
            continue
        stem = name[:-4]
        with open(os.path.join(networks, stem + ".json"), encoding="utf-8") as f:
            network = json.load(f)
        with open(os.path.join(checks, name), newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f):
                if row["exact"] != "yes":
                    continue
                row.update(P=int(network["P"]), seed=int(network["seed"]), epochs=int(network["epochs_run"]),
                           arithmetic=network.get("arithmetic", "x87"))
                rows.append(row)
    return rows


def fits_of(values):
    if "failed" in values:
        return "failed"
    return "yes" if all(v == "yes" for v in values) else "no"


def mean_of(values):
    values = [v for v in values if v is not None]
    return statistics.mean(values) if values else None


def summarise(rows, datasheet):
    """One row per device, P, arithmetic and algorithm, over the seeds."""
    groups = {}
    for row in rows:
        groups.setdefault((row["device"], row["P"], row["arithmetic"], row["algorithm"]), []).append(row)
    device_order = list(datasheet)
    out = []
    for (device, P, arithmetic, algorithm), group in sorted(
            groups.items(), key=lambda g: (device_order.index(g[0][0]) if g[0][0] in device_order else 99,
                                           g[0][1], g[0][2], algorithm_key(g[0][3]))):
        sheet = datasheet.get(device, {})
        fits = fits_of([r["fits"] for r in group])
        note = next((r["note"] for r in group if r["note"]), "")
        flash = max((number(r["flash_bytes"]) or 0) for r in group) or None
        ram = max((number(r["ram_bytes"]) or 0) for r in group) or None
        sizes = "measured"
        if fits != "yes":
            sizes = "at least"
            ram = max(filter(None, [ram, least_ram(note)]), default=None)
        cycles = mean_of([number(r["cycles_per_image"]) for r in group]) if fits == "yes" else None
        instructions = mean_of([number(r["instructions_per_image"]) for r in group]) if fits == "yes" else None
        clock = number(sheet.get("clock_mhz"))
        counted = cycles if cycles is not None else instructions
        ms = counted / (clock * 1000) if counted is not None and clock else None
        volts, current = number(sheet.get("volts")), number(sheet.get("active_ma"))
        energy = volts * current * ms / 1000 if ms is not None and volts and current else None
        accuracy = {r["seed"]: number(r["program_correct_10000"]) / 100 for r in group}
        values = [accuracy[s] for s in sorted(accuracy)]
        images = sum(number(r["images"]) or 0 for r in group)
        as_program = sum(number(r["as_program"]) or 0 for r in group)
        out.append({
            "device": device, "P": P, "arithmetic": arithmetic, "algorithm": algorithm,
            "seeds": " ".join(str(s) for s in sorted(accuracy)),
            "epochs": " ".join(str(e) for e in sorted({r["epochs"] for r in group})),
            "fits": fits, "flash_bytes": flash, "flash_has": number(sheet.get("flash_bytes")),
            "ram_bytes": ram, "ram_has": number(sheet.get("ram_bytes")), "sizes": sizes,
            "cycles_per_image": cycles, "instructions_per_image": instructions, "clock_mhz": clock,
            "ms_per_image": ms, "volts": volts, "active_ma": current, "energy_mj_per_image": energy,
            "accuracy_mean": statistics.mean(values),
            "accuracy_sd": statistics.stdev(values) if len(values) > 1 else None,
            "accuracy_min": min(values), "accuracy_max": max(values),
            "images": images if fits == "yes" else None, "as_program": as_program if fits == "yes" else None,
            "as_host": sum(number(r["as_host"]) or 0 for r in group) if fits == "yes" else None,
            "agreement": as_program / images if fits == "yes" and images else None,
            "note": note, "current_source": sheet.get("current_source", ""),
        })
    return out


def text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return "%.10g" % value
    return str(value)


def write_csv(path, summary):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow([c for c, _ in COLUMNS])
        for row in summary:
            writer.writerow([text(row[c]) for c, _ in COLUMNS])


def duration(ms):
    """A time per image in the unit that reads best, to three digits."""
    if ms < 1:
        return "%.3g µs" % (ms * 1000)
    if ms < 1000:
        return "%.3g ms" % ms
    return "%.3g s" % (ms / 1000)


def energy_text(mj):
    return "%.3g µJ" % (mj * 1000) if mj < 1 else "%.3g mJ" % mj if mj < 1000 else "%.3g J" % (mj / 1000)


def why_not(row):
    note = row["note"]
    if row["fits"] == "failed":
        return "failed"
    kinds = [kind for kind in ("flash", "RAM") if re.search(r"bytes of " + kind, note)]
    if "avr-gcc" in note:
        return "does not build (avr-gcc's 32767-byte objects)"
    return "does not fit (%s)" % " and ".join(kinds) if kinds else "does not fit"


def accuracy_text(rows):
    row = rows[0]
    sd = " ± %.2f" % row["accuracy_sd"] if row["accuracy_sd"] is not None else ""
    return "%.2f%s %%" % (row["accuracy_mean"], sd)


def write_markdown(path, summary):
    by_cell = {(r["device"], r["arithmetic"], r["algorithm"], r["P"]): r for r in summary}
    Ps = sorted({r["P"] for r in summary})
    lines = []
    seeds = sorted({s for r in summary for s in r["seeds"].split()}, key=int)
    epochs = sorted({r["epochs"] for r in summary})
    lines.append("Seeds %s, %s epochs. Each cell: the time of one image at the device's clock (AVR: simavr's cycles; "
                 "Cortex-M: qemu's instructions at one per cycle, a lower bound), then the energy at the datasheet's "
                 "typical active current, or why it does not fit. The accuracy (program, all 10000 test images, "
                 "mean ± sd over seeds) stands with each P. The devices gave the program's outputs bit "
                 "for bit on %s of the %s images they classified." % (
                     ", ".join(seeds), ", ".join(epochs),
                     sum(r["as_program"] or 0 for r in summary), sum(r["images"] or 0 for r in summary)))
    lines.append("")
    for arithmetic in sorted({r["arithmetic"] for r in summary}):
        rows = [r for r in summary if r["arithmetic"] == arithmetic]
        header = ["device", "algorithm"]
        for P in Ps:
            at = [r for r in rows if r["P"] == P]
            if at:
                header.append("P = %d (%s)" % (P, accuracy_text(at)))
        Ps_here = [P for P in Ps if any(r["P"] == P for r in rows)]
        lines.append("In %s:" % arithmetic)
        lines.append("")
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|---|---|" + "---:|" * len(Ps_here))
        keys = []
        for r in rows:
            if (r["device"], r["algorithm"]) not in keys:
                keys.append((r["device"], r["algorithm"]))
        for device, algorithm in keys:
            cells = [device, algorithm]
            for P in Ps_here:
                r = by_cell.get((device, arithmetic, algorithm, P))
                if r is None:
                    cells.append("")
                elif r["fits"] != "yes":
                    cells.append(why_not(r))
                else:
                    energy = ", " + energy_text(r["energy_mj_per_image"]) if r["energy_mj_per_image"] else ""
                    cells.append(duration(r["ms_per_image"]) + energy)
            lines.append("| " + " | ".join(cells) + " |")
        lines.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def pareto(points):
    """The points (time, accuracy, ...) that no other is at least as fast and as accurate as, and better in one."""
    front = []
    for p in points:
        if not any(q[0] <= p[0] and q[1] >= p[1] and (q[0] < p[0] or q[1] > p[1]) for q in points):
            front.append(p)
    return sorted(front)


MARKERS = ["o", "s", "^", "D", "v", "P", "X"]


def styles(algorithms):
    import matplotlib.pyplot as plt
    colours = plt.get_cmap("tab10").colors
    return {a: (MARKERS[k % len(MARKERS)], colours[k % len(colours)]) for k, a in enumerate(algorithms)}


def plot_accuracy_vs_time(path, summary, devices, algorithms):
    import matplotlib.pyplot as plt
    style = styles(algorithms)
    columns = 2 if len(devices) > 1 else 1
    rows = (len(devices) + columns - 1) // columns
    figure = plt.figure(figsize=(6.8 * columns, 4.6 * rows + 0.6), layout="constrained")
    grid = figure.add_gridspec(rows, 2 * columns, width_ratios=[5, 1] * columns)
    accuracies = [r["accuracy_mean"] for r in summary]
    low, high = min(accuracies), max(accuracies)
    pad = max(2.0, (high - low) * 0.08)
    for k, device in enumerate(devices):
        main = figure.add_subplot(grid[k // columns, 2 * (k % columns)])
        strip = figure.add_subplot(grid[k // columns, 2 * (k % columns) + 1], sharey=main)
        mine = [r for r in summary if r["device"] == device]
        ran = [r for r in mine if r["fits"] == "yes" and r["ms_per_image"]]
        for algorithm in algorithms:
            marker, colour = style[algorithm]
            points = [r for r in ran if r["algorithm"] == algorithm]
            main.scatter([r["ms_per_image"] for r in points], [r["accuracy_mean"] for r in points], marker=marker,
                         color=colour, s=42, zorder=3, label="Algorithm-%s" % algorithm)
            # Not fitting: hollow, in the strip beside, one column per algorithm.
            absent = [r for r in mine if r["algorithm"] == algorithm and r["fits"] != "yes"]
            x = algorithms.index(algorithm)
            strip.scatter([x] * len(absent), [r["accuracy_mean"] for r in absent], marker=marker,
                          facecolors="none", edgecolors=colour, s=42, zorder=3)
        front = pareto([(r["ms_per_image"], r["accuracy_mean"]) for r in ran])
        if front:
            # The front as a staircase: at each time, the best accuracy reached by then.
            xs, ys = [], []
            for t, a in front:
                if xs:
                    xs.append(t)
                    ys.append(ys[-1])
                xs.append(t)
                ys.append(a)
            main.plot(xs, ys, color="0.5", linewidth=1.2, zorder=2, label="Pareto front")
            main.scatter([t for t, _ in front], [a for _, a in front], s=150, facecolors="none", edgecolors="0.3",
                         linewidths=1.2, zorder=4)
        if ran:
            main.set_xscale("log")
            times = [r["ms_per_image"] for r in ran]
            # Room for the labels beside the points at both ends.
            main.set_xlim(min(times) / 1.6, max(times) * 2.2)
            main.xaxis.set_major_formatter(time_ticks())
            if max(times) / min(times) < 300:  # few decades: label 2 and 5 of each too
                main.xaxis.set_minor_formatter(time_ticks(minor=True))
        basis = "simavr's cycles" if device.startswith("ATmega") else "qemu's instructions at 1 per cycle, a lower bound"
        clock = next((r["clock_mhz"] for r in mine if r["clock_mhz"]), None)
        main.set_xlabel("time per image at %s MHz (%s)" % (text(clock), basis), fontsize=8)
        main.set_ylabel("accuracy on the 10000 test images, %")
        main.set_ylim(low - pad, high + pad)
        main.set_title(device, loc="left", fontweight="bold")
        main.grid(True, which="major", alpha=0.3)
        if not ran:
            main.text(0.5, 0.5, "nothing fits", transform=main.transAxes, ha="center", color="0.4")
        if not any(r["fits"] != "yes" for r in mine):
            strip.text(0.5, 0.5, "everything\nfits", transform=strip.transAxes, ha="center", va="center",
                       fontsize=8, color="0.4")
        strip.set_title("does not fit", fontsize=9, color="0.3")
        strip.set_xlim(-0.7, len(algorithms) - 0.3)
        strip.set_xticks(range(len(algorithms)))
        strip.set_xticklabels(["Alg-%s" % a for a in algorithms], fontsize=7, rotation=90)
        strip.tick_params(axis="y", labelleft=False)
        # Every algorithm of a P has the program's accuracy: the P stand at the right, at their accuracy.
        by_P = {}
        for r in mine:
            by_P[r["P"]] = r["accuracy_mean"]
        labels = strip.twinx()
        labels.set_ylim(low - pad, high + pad)
        labels.set_yticks([by_P[P] for P in sorted(by_P)])
        labels.set_yticklabels(["P = %d" % P for P in sorted(by_P)], fontsize=8)
        labels.tick_params(axis="y", length=0)
        strip.set_facecolor("0.96")
        strip.grid(True, axis="y", alpha=0.3)
    handles = [plt.Line2D([], [], linestyle="", marker=style[a][0], color=style[a][1], label="Algorithm-%s" % a)
               for a in algorithms]
    handles += [plt.Line2D([], [], color="0.5", marker="o", markersize=11, markerfacecolor="none",
                           markeredgecolor="0.3", label="the Pareto front: nothing is both faster and more accurate"),
                plt.Line2D([], [], linestyle="", marker="o", markerfacecolor="none", markeredgecolor="0.3",
                           label="hollow, at the side: does not fit the device")]
    legend_below(figure, handles, 3, 0.5 / (4.6 * rows + 0.6))
    figure.suptitle("Which network for my device: accuracy against time per image (%s)" % arithmetic_words(summary),
                    fontsize=11)
    figure.savefig(path, dpi=110)
    plt.close(figure)


def plot_accuracy_vs_memory(path, summary, devices, algorithms, datasheet):
    import matplotlib.pyplot as plt
    style = styles(algorithms)
    colours = plt.get_cmap("Dark2").colors
    device_colour = {d: colours[k % len(colours)] for k, d in enumerate(devices)}
    figure, axes = plt.subplots(1, 2, figsize=(13, 5.6), layout="constrained", sharey=True)
    for axis, (column, has, title) in zip(axes, [("ram_bytes", "ram_bytes", "RAM"),
                                                ("flash_bytes", "flash_bytes", "flash")]):
        for device in devices:
            colour = device_colour[device]
            for algorithm in algorithms:
                marker = style[algorithm][0]
                rows = [r for r in summary if r["device"] == device and r["algorithm"] == algorithm and r[column]]
                for fits, face in ((True, colour), (False, "none")):
                    chosen = [r for r in rows if (r["fits"] == "yes") == fits]
                    axis.scatter([r[column] for r in chosen], [r["accuracy_mean"] for r in chosen], marker=marker,
                                 facecolors=face, edgecolors=colour, s=40, zorder=3)
        # Each device's memory, one label for the devices that have the same.
        capacities = {}
        for device in devices:
            capacity = number(datasheet.get(device, {}).get(has))
            if capacity:
                capacities.setdefault(capacity, []).append(device)
        for capacity, holders in capacities.items():
            colour = device_colour[holders[0]] if len(holders) == 1 else "0.35"
            axis.axvline(capacity, color=colour, linestyle="--", linewidth=1)
            axis.annotate("%s: %s" % (", ".join(holders), size_text(capacity)), (capacity, 1),
                          xycoords=("data", "axes fraction"), xytext=(-3, -4), textcoords="offset points",
                          rotation=90, ha="right", va="top", fontsize=7, color=colour)
        axis.set_xscale("log")
        axis.set_xlabel("%s bytes of the firmware" % title)
        axis.xaxis.set_major_formatter(plain_numbers())
        axis.set_title("accuracy against %s" % title, loc="left", fontweight="bold")
        axis.grid(True, which="major", alpha=0.3)
    axes[0].set_ylabel("accuracy on the 10000 test images, %")
    handles = [plt.Line2D([], [], linestyle="", marker="s", color=device_colour[d], label=d) for d in devices]
    handles += [plt.Line2D([], [], linestyle="", marker=style[a][0], color="0.3", label="Algorithm-%s" % a)
                for a in algorithms]
    handles += [plt.Line2D([], [], linestyle="", marker="o", color="0.3", label="filled: fits (measured)"),
                plt.Line2D([], [], linestyle="", marker="o", markerfacecolor="none", markeredgecolor="0.3",
                           label="hollow: does not fit (the least it needs)"),
                plt.Line2D([], [], linestyle="--", color="0.35", label="a device's memory")]
    legend_below(figure, handles, (len(handles) + 1) // 2, 0.1)
    figure.suptitle("Which network for my device: accuracy against memory (%s)" % arithmetic_words(summary),
                    fontsize=11)
    figure.savefig(path, dpi=110)
    plt.close(figure)


def legend_below(figure, handles, columns, height):
    """A legend for the whole figure, in a band of `height` (a fraction of the figure) below the plots."""
    figure.get_layout_engine().set(rect=(0, height, 1, 1 - height))
    figure.legend(handles=handles, loc="lower center", ncol=columns, fontsize=8, frameon=False)


def time_ticks(minor=False):
    """Tick labels of a time axis in ms: 500 µs, 20 ms, 5 s; on minor ticks only 2 and 5 of each decade."""
    from matplotlib.ticker import FuncFormatter

    def label(value, _):
        if value <= 0 or (minor and round(value / 10 ** int(f"{value:e}".split("e")[1])) not in (2, 5)):
            return ""
        return "%g µs" % (value * 1000) if value < 1 else "%g ms" % value if value < 1000 else "%g s" % (value / 1000)
    return FuncFormatter(label)


def plain_numbers(minor=False):
    """Tick labels as plain numbers (2000, 0.5), not powers of ten; on minor ticks only 2 and 5 of each decade."""
    from matplotlib.ticker import FuncFormatter

    def label(value, _):
        if minor and round(value / 10 ** int(f"{value:e}".split("e")[1])) not in (2, 5):
            return ""
        return "%d" % value if value >= 1 and value == int(value) else "%g" % value
    return FuncFormatter(label)


def arithmetic_words(summary):
    return " and ".join(sorted({r["arithmetic"] for r in summary})) + " networks, exact on the device"


def size_text(n):
    return "%d KB" % (n // 1024) if n >= 1024 else "%d B" % n


def plot_largest_P(path, summary, devices, algorithms):
    import matplotlib.pyplot as plt
    style = styles(algorithms)
    Ps = sorted({r["P"] for r in summary})
    figure, axis = plt.subplots(figsize=(1.9 * len(devices) + 3, 4.4), layout="constrained")
    width = 0.8 / len(algorithms)
    for k, algorithm in enumerate(algorithms):
        xs, heights = [], []
        for d, device in enumerate(devices):
            fitting = [r["P"] for r in summary if r["device"] == device and r["algorithm"] == algorithm
                       and r["fits"] == "yes"]
            xs.append(d - 0.4 + width * (k + 0.5))
            heights.append(max(fitting) if fitting else 0)
        axis.bar(xs, heights, width * 0.92, color=style[algorithm][1], label="Algorithm-%s" % algorithm)
        for x, h in zip(xs, heights):
            if h:
                axis.annotate(str(h), (x, h), xytext=(0, 2), textcoords="offset points", ha="center", fontsize=8)
            else:
                axis.annotate("none\nfits", (x, 0), xycoords=("data", "axes fraction"), xytext=(0, 3),
                              textcoords="offset points", ha="center", va="bottom", fontsize=7,
                              color=style[algorithm][1])
    axis.set_xticks(range(len(devices)))
    axis.set_xticklabels(devices)
    if Ps[-1] / Ps[0] > 8:
        axis.set_yscale("log")
        axis.set_ylim(Ps[0] * 0.5, Ps[-1] * 1.5)
    else:
        axis.set_ylim(0, Ps[-1] * 1.15)
    axis.set_yticks(Ps)
    axis.set_yticklabels([str(P) for P in Ps])
    axis.minorticks_off()
    axis.set_ylabel("largest P that fits (of those swept)")
    axis.set_title("The largest network each device holds, by algorithm (%s; P swept: %s)"
                   % (arithmetic_words(summary), ", ".join(map(str, Ps))), loc="left", fontsize=10)
    axis.grid(True, axis="y", alpha=0.3)
    axis.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
    figure.savefig(path, dpi=110)
    plt.close(figure)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--checks", required=True)
    parser.add_argument("--networks", required=True)
    parser.add_argument("--datasheet", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    datasheet = read_datasheet(args.datasheet)
    rows = read_checks(args.checks, args.networks)
    if not rows:
        print("device-sweep.py: no exact device rows in %s" % args.checks, file=sys.stderr)
        return 1
    summary = summarise(rows, datasheet)
    devices = [d for d in datasheet if any(r["device"] == d for r in summary)]
    devices += sorted({r["device"] for r in summary} - set(devices))
    algorithms = sorted({r["algorithm"] for r in summary}, key=algorithm_key)
    write_csv(os.path.join(args.out, "device-sweep.csv"), summary)
    write_markdown(os.path.join(args.out, "device-sweep.md"), summary)
    import matplotlib
    matplotlib.use("Agg")
    plot_accuracy_vs_time(os.path.join(args.out, "accuracy_vs_time.png"), summary, devices, algorithms)
    plot_accuracy_vs_memory(os.path.join(args.out, "accuracy_vs_memory.png"), summary, devices, algorithms,
                            datasheet)
    plot_largest_P(os.path.join(args.out, "largest_P.png"), summary, devices, algorithms)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
