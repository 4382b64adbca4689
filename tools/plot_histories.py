#!/usr/bin/env python3
"""Draws the time histories corvel wrote: stress against time, one line per
element, labelled with its id.

    plot_histories.py [DIR] [-o FILE] [--elements ID,...] [--title TEXT]

DIR holds the *_stressTH.dat files (default: the current directory); FILE
is the image, PNG or SVG by its extension (default: stress_histories.png).
A row's numbers are read as corvel writes them ("-1.2345e+002"), its line
ending in CR LF or LF; an infinite stress ("1.#INFe+000") is drawn as a gap
in its line. Up to 60 elements are named in a legend beside the plot, in
columns of 20; more are drawn with a note in place of the legend.
Needs matplotlib (Debian: python3-matplotlib; Windows: py -m pip install
matplotlib).
Every failure is said in one line, with status 2 (1 when matplotlib is
missing).
"""

import argparse
import math
import pathlib
import re
import sys

SUFFIX = "_stressTH.dat"
FORMATS = (".png", ".svg")


class Refusal(Exception):
    """What the script cannot do, said in one line."""
INFINITY = re.compile(r"^([+-]?)1\.#INF")


def read_number(token):
    """One number field of a row: the exponent form, or 1.#INF with a sign."""
    infinite = INFINITY.match(token)
    if infinite:
        return -math.inf if infinite.group(1) == "-" else math.inf
    return float(token)


QUOTED = 40  # the most of an offending line an error quotes


def read_history(path):
    """The (times, stresses) of one file; its lines end in CR LF as corvel
    writes them, or in LF after a copy that changed them."""
    times, stresses = [], []
    for number, line in enumerate(pathlib.Path(path).read_bytes().splitlines(), 1):
        if not line.strip():
            continue
        fields = line.decode("ascii", errors="replace").split()
        try:
            if len(fields) != 2:
                raise ValueError
            time, stress = read_number(fields[0]), read_number(fields[1])
        except ValueError:
            shown = line[:QUOTED] + (b"..." if len(line) > QUOTED else b"")
            raise ValueError(f"{path}:{number}: not a row of two numbers: {shown!r}") from None
        times.append(time)
        stresses.append(stress)
    return times, stresses


def read_histories(directory, elements=None):
    """Every history in the directory by element id, in id order; only the
    ids in `elements` when it is given."""
    found = {}
    for path in pathlib.Path(directory).glob("*" + SUFFIX):
        name = path.name[: -len(SUFFIX)]
        if re.fullmatch(r"-?[0-9]+", name) is None:
            continue
        element = int(name)
        if elements is None or element in elements:
            found[element] = read_history(path)
    return dict(sorted(found.items()))


def install_hint():
    """The command that installs matplotlib where this script runs."""
    if sys.platform == "win32":
        return "py -m pip install matplotlib"
    return "python3 -m pip install matplotlib (Debian: sudo apt install python3-matplotlib)"


LEGEND_ROWS = 20  # a legend column holds this many elements
LEGEND_MOST = 60  # beyond this many, lines of repeated colours cannot be told apart by a legend


def plot(histories, output, title):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    count = len(histories)
    columns = math.ceil(count / LEGEND_ROWS) if count <= LEGEND_MOST else 0
    # The legend stands beside the plot, which keeps its own width.
    figure, axes = plt.subplots(figsize=(9 + 1.1 * columns, 5), dpi=100)
    width = 1.0 if count <= 20 else 0.8
    for element, (times, stresses) in histories.items():
        drawn = [s if math.isfinite(s) else math.nan for s in stresses]
        axes.plot(times, drawn, linewidth=width, label=str(element))
    axes.set_xlabel("time")
    axes.set_ylabel("stress")
    axes.set_title(title)
    axes.grid(True, linewidth=0.3)
    if columns > 0:
        axes.legend(title="element", fontsize="small", ncol=columns, loc="upper left",
                    bbox_to_anchor=(1.01, 1.0), borderaxespad=0.0)
    else:
        axes.text(0.99, 0.01, f"{count} elements: too many for a legend; "
                  "--elements draws a few", transform=axes.transAxes, ha="right",
                  va="bottom", fontsize="small")
    figure.tight_layout()
    try:
        figure.savefig(output, metadata={"Software": None} if str(output).endswith(".png")
                       else None)
    except OSError as error:
        raise Refusal(f"{output}: the picture cannot be written: "
                      f"{error.strerror or error}") from None
    finally:
        plt.close(figure)


def element_ids(text):
    """The ids of --elements: integers separated by commas."""
    try:
        ids = {int(e) for e in text.split(",") if e.strip()}
    except ValueError:
        ids = set()
    if not ids:
        raise Refusal(f"--elements takes element ids separated by commas, such as 1001,1005; "
                      f"not {text!r}")
    return ids


def checked_output(output):
    """The image's path, when its format is one the script writes and its
    folder exists."""
    path = pathlib.Path(output)
    if path.suffix.lower() not in FORMATS:
        raise Refusal(f"{output}: the picture is written as PNG or SVG; name it *.png or *.svg")
    if not path.parent.is_dir():
        raise Refusal(f"{output}: there is no folder {path.parent}")
    return path


def histories_to_draw(directory, elements):
    """The histories to draw, or why there are none."""
    if not pathlib.Path(directory).is_dir():
        raise Refusal(f"there is no folder {directory}")
    try:
        histories = read_histories(directory, elements)
    except (ValueError, UnicodeDecodeError, OSError) as error:
        raise Refusal(str(error).splitlines()[0]) from None
    if not histories:
        if elements is not None and read_histories(directory):
            wanted = ",".join(str(e) for e in sorted(elements))
            raise Refusal(f"no *{SUFFIX} file in {directory} is of element {wanted}")
        raise Refusal(f"no *{SUFFIX} files in {directory}")
    if not any(times for times, _ in histories.values()):
        raise Refusal(f"the files in {directory} hold no rows: the listing had no time value")
    return histories


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("directory", nargs="?", default=".", help="where the files are")
    parser.add_argument("-o", "--output", default="stress_histories.png", help="PNG or SVG file")
    parser.add_argument("--elements", help="ids to draw, comma-separated (default: all)")
    parser.add_argument("--title", default="Bar stress time histories")
    args = parser.parse_args(argv)
    try:
        elements = element_ids(args.elements) if args.elements is not None else None
        output = checked_output(args.output)
        histories = histories_to_draw(args.directory, elements)
    except Refusal as refusal:
        print(f"plot_histories: {refusal}", file=sys.stderr)
        return 2
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        print(f"plot_histories: matplotlib is missing; install it with: {install_hint()}",
              file=sys.stderr)
        return 1
    try:
        plot(histories, output, args.title)
    except Refusal as refusal:
        print(f"plot_histories: {refusal}", file=sys.stderr)
        return 2
    print(f"plot_histories: {len(histories)} elements drawn into {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
