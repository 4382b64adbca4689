#!/usr/bin/env python3
"""The plot script on the example's files: the values it reads are the
files' numbers, infinities included, and the image is written; without
matplotlib it says in one line how to install it.

    plot_test.py TOOLS_DIR EXPECTED_DIR WORK_DIR

Where matplotlib is missing, only the last is tested.
"""

import math
import os
import pathlib
import shutil
import subprocess
import sys
import unittest

TOOLS, EXPECTED, WORK = (pathlib.Path(a) for a in sys.argv[1:4])
sys.path.insert(0, str(TOOLS))
import plot_histories  # noqa: E402


def numbers_in(path):
    """The file's numbers, read plainly: two fields a row, each a float in
    the exponent form or a signed 1.#INF."""
    rows = path.read_bytes().decode("ascii").split("\r\n")
    assert rows[-1] == "", "the last row ends in CR LF"
    values = []
    for row in rows[:-1]:
        assert row.startswith(" ") and row.endswith(" ") and len(row) == 27, repr(row)
        for field in (row[1:13], row[14:26]):
            text = field.strip()
            values.append(
                math.copysign(math.inf, -1.0 if text.startswith("-") else 1.0)
                if "#INF" in text
                else float(text)
            )
    return values


class WithoutMatplotlib(unittest.TestCase):
    def test_says_how_to_install_it_in_one_line(self):
        hidden = WORK / "no-matplotlib"
        hidden.mkdir(parents=True, exist_ok=True)
        (hidden / "matplotlib.py").write_text("raise ImportError('no matplotlib here')\n")
        environment = dict(os.environ, PYTHONPATH=str(hidden))
        run = subprocess.run(
            [sys.executable, str(TOOLS / "plot_histories.py"), str(EXPECTED), "-o",
             str(WORK / "never.png")],
            env=environment, capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "")
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertIn("matplotlib is missing", run.stderr)
        self.assertIn("pip install matplotlib", run.stderr)
        self.assertNotIn("Traceback", run.stderr)


class Refusals(unittest.TestCase):
    """What the script cannot do, it says in one line, with status 2."""

    def refused(self, *arguments):
        run = subprocess.run([sys.executable, str(TOOLS / "plot_histories.py"), *arguments],
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stdout, "")
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertTrue(run.stderr.startswith("plot_histories: "), run.stderr)
        self.assertNotIn("Traceback", run.stderr)
        return run.stderr

    def test_each_in_one_line(self):
        empty = WORK / "no-rows"
        empty.mkdir(parents=True, exist_ok=True)
        (empty / "11_stressTH.dat").write_bytes(b"")
        broken = WORK / "broken"
        broken.mkdir(parents=True, exist_ok=True)
        (broken / "12_stressTH.dat").write_bytes(b"  1.0000e-003\r\n")
        # A file that is no history at all: the error quotes its line cut short.
        stray = WORK / "stray"
        stray.mkdir(parents=True, exist_ok=True)
        (stray / "13_stressTH.dat").write_bytes(b"x" * 5000)
        cases = [
            ((str(EXPECTED), "-o", str(WORK / "x.jpg")), "PNG or SVG"),
            ((str(EXPECTED), "--elements", "abc"), "--elements takes element ids"),
            ((str(EXPECTED), "--elements", ","), "--elements takes element ids"),
            ((str(WORK / "no-such-folder"),), "there is no folder"),
            ((str(EXPECTED), "-o", str(WORK / "no-such-folder" / "x.png")), "there is no folder"),
            ((str(EXPECTED), "--elements", "9999"), "is of element 9999"),
            ((str(empty),), "hold no rows"),
            ((str(broken),), "not a row of two numbers"),
            ((str(stray),), "not a row of two numbers: b'" + "x" * 40 + "...'"),
        ]
        for arguments, said in cases:
            self.assertIn(said, self.refused(*arguments), arguments)
        self.assertLess(len(self.refused(str(stray))), 200)


class PlotHistories(unittest.TestCase):
    def test_reads_every_number_of_every_file(self):
        histories = plot_histories.read_histories(EXPECTED)
        files = sorted(EXPECTED.glob("*_stressTH.dat"))
        self.assertEqual(len(histories), len(files))
        for path in files:
            element = int(path.name.split("_")[0])
            times, stresses = histories[element]
            read = [v for pair in zip(times, stresses) for v in pair]
            self.assertEqual(read, numbers_in(path), path.name)

    def test_infinities_and_a_chosen_element(self):
        WORK.mkdir(parents=True, exist_ok=True)
        (WORK / "7_stressTH.dat").write_bytes(
            b"  1.0000e-003 -1.#INFe+000 \r\n  2.0000e-003  1.#INFe+000 \r\n"
            b"  3.0000e-003 -2.5000e+002 \r\n"
        )
        (WORK / "-3_stressTH.dat").write_bytes(b"  1.0000e-003  0.0000e+000 \r\n")
        histories = plot_histories.read_histories(WORK, {7})
        self.assertEqual(list(histories), [7])
        self.assertEqual(histories[7][1], [-math.inf, math.inf, -250.0])
        self.assertEqual(list(plot_histories.read_histories(WORK)), [-3, 7])

    def test_lines_ending_in_lf_alone_read_alike(self):
        lf = WORK / "lf"
        lf.mkdir(parents=True, exist_ok=True)
        for path in EXPECTED.glob("*_stressTH.dat"):
            (lf / path.name).write_bytes(path.read_bytes().replace(b"\r\n", b"\n"))
        self.assertEqual(plot_histories.read_histories(lf),
                         plot_histories.read_histories(EXPECTED))

    def test_a_picture_it_cannot_write_is_one_line(self):
        blocked = WORK / "blocked"
        blocked.mkdir(parents=True, exist_ok=True)
        (blocked / "taken.png").mkdir(exist_ok=True)  # a folder where the picture would go
        run = subprocess.run([sys.executable, str(TOOLS / "plot_histories.py"), str(EXPECTED),
                              "-o", str(blocked / "taken.png")],
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertIn("the picture cannot be written", run.stderr)

    def test_many_elements_a_legend_in_columns_or_a_note(self):
        rows = b"".join(b"  %d.0000e-003  %d.0000e+000 \r\n" % (k, k) for k in range(1, 10))
        for count in (30, 60, 61, 100):
            many = WORK / f"many-{count}"
            many.mkdir(parents=True, exist_ok=True)
            for element in range(count):
                (many / f"{element}_stressTH.dat").write_bytes(rows)
            image = WORK / f"many-{count}.png"
            self.assertEqual(plot_histories.main([str(many), "-o", str(image)]), 0)
            self.assertEqual(image.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_writes_png_and_svg(self):
        WORK.mkdir(parents=True, exist_ok=True)
        png, svg = WORK / "histories.png", WORK / "histories.svg"
        for image in (png, svg):
            if image.exists():
                image.unlink()
        self.assertEqual(plot_histories.main([str(EXPECTED), "-o", str(png)]), 0)
        self.assertEqual(png.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(
            plot_histories.main([str(EXPECTED), "-o", str(svg), "--elements", "1001,1005"]), 0
        )
        self.assertIn(b"<svg", svg.read_bytes()[:400])
        self.assertEqual(plot_histories.main([str(WORK / "nothing-here")]), 2)


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    tests = ["WithoutMatplotlib", "Refusals"]
    try:
        import matplotlib  # noqa: F401

        tests.append("PlotHistories")
    except ImportError:
        print("plot_test: matplotlib is missing (Debian: python3-matplotlib); drawing not tested")
    unittest.main(argv=sys.argv[:1] + tests, verbosity=2)
