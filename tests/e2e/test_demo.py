"""`make demo` as a newcomer runs it: a complete report and a screenshot with
the five targets, from a machine with no touch screen and no desktop."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import xharness

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "demo")
TARGETS = [(2160, 135), (3600, 135), (3600, 945), (2160, 945), (2880, 540)]


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG whose rows are
    unfiltered, as the demo writes it."""
    with open(path, "rb") as png:
        data = png.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(row[0] == 0 for row in rows), "filtered rows"
    return width, height, [row[1:] for row in rows]


class Demo(unittest.TestCase):
    def test_prints_a_complete_block_and_saves_a_screenshot_with_the_targets(self):
        with tempfile.TemporaryDirectory() as temp:
            screenshot = os.path.join(temp, "demo.png")
            done = subprocess.run(
                [sys.executable, DEMO, "--program", os.environ["OSTREVAN"], "--xpress", os.environ["XPRESS"],
                 "--screenshot", screenshot],
                capture_output=True, text=True, timeout=240)
            self.assertEqual(done.returncode, 0, done.stderr)
            lines = done.stdout.splitlines()
            self.assertEqual(len(lines), 11, done.stdout)
            self.assertEqual(lines[0], "[(2160.0, 3600.0, 3600.0), (135.0, 135.0, 945.0), (1, 1, 1)]")
            self.assertEqual(lines[4], "0.5 0.0")
            self.assertTrue(lines[5].startswith("# Accuracy: "))
            self.assertEqual(lines[6], 'xinput set-float-prop 4 "libinput Calibration Matrix" \\')
            self.assertEqual(lines[8], 'xinput set-float-prop "Virtual core XTEST pointer" '
                                       '"libinput Calibration Matrix" \\')
            self.assertEqual(lines[7], lines[9])
            self.assertTrue(lines[10].endswith('ENV{LIBINPUT_CALIBRATION_MATRIX}="%s"' % lines[7][1:]))

            width, height, rows = read_png(screenshot)
            self.assertEqual((width, height), (3840, 1080))
            for x, y in TARGETS:
                for px, py in ((x - 8, y), (x + 8, y), (x, y - 8), (x, y + 8)):
                    self.assertEqual(tuple(rows[py][px * 3:px * 3 + 3]), (255, 0, 0), "cross at %d,%d" % (x, y))


if __name__ == "__main__":
    xharness.main()
