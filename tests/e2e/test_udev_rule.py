"""The udev rule that the calibrator prints, installed and run by the real
udev on a mocked USB and a mocked I2C touch screen (umockdev): the device
gets LIBINPUT_CALIBRATION_MATRIX, the matrix text of the report. The rule
that the calibrator used to print gets nothing on either. And the real
libinput, on the mocked I2C touch screen that udev set up with the printed
rule, applies the matrix to the touches it replays.

The pressing device has vendor and product ids 0a1b and 2c3d: GDK reads
them from its "Device Product ID" property, set before the calibrator
starts. The fixtures describe touch screens with the same ids: the event
node, its input device with id/vendor and id/product, and the USB or I2C
device above it (fixtures/*.umockdev).
"""

import struct
import sys
import unittest

import mocked_evdev
import private_udev
import reference
import xharness
from xharness import CORE_POINTER, SIDE_BY_SIDE, XSession

VENDOR, PRODUCT = 0x0A1B, 0x2C3D

DEVICES = [
    # (what, fixture, its event device in sysfs)
    ("USB touch screen", "usb-touchscreen.umockdev", "/sys/class/input/event12"),
    ("I2C touch screen", "i2c-touchscreen.umockdev", "/sys/class/input/event7"),
]


def old_rule(matrix_text, seat=True):
    """The rule the calibrator printed before: it matched on the seat and on
    properties that only the usb_id builtin sets."""
    return ('ACTION=="add|change", KERNEL=="event[0-9]*", %sENV{ID_VENDOR_ID}=="%04x", ENV{ID_MODEL_ID}=="%04x", '
            'ENV{LIBINPUT_CALIBRATION_MATRIX}="%s"' % ('ENV{ID_SEAT}=="seat0", ' if seat else "", VENDOR, PRODUCT,
                                                      matrix_text))


RANGE = mocked_evdev.TOUCHSCREEN.range[0]


def percent(fraction):
    """Where libinput puts a calibrated position, a fraction of the device's
    range, in percent of the screen: it keeps whole device units
    (truncated) and scales them to the screen."""
    return int(RANGE * fraction) * 100 / RANGE


class PrintedRuleOnRealUdev(unittest.TestCase):
    def setUp(self):
        reason = private_udev.why_unavailable()
        if reason:
            self.skipTest(reason)

    def printed_report(self):
        """The report of one set pressed by the core pointer's XTEST device,
        which has the vendor and product ids."""
        with XSession(SIDE_BY_SIDE, mouse_bindings=False) as x:
            pointer = x.device_id(CORE_POINTER)
            x.run(["xinput", "set-prop", "--type=int", "--format=32", str(pointer), "Device Product ID",
                   str(VENDOR), str(PRODUCT)])  # xinput reads decimal only
            app, _ = x.start_calibrator()
            _, targets = reference.targets(SIDE_BY_SIDE[1])
            centre = targets[4]
            # 4 % too far from the centre, and a few pixels off: a matrix unlike the identity.
            for tx, ty in targets:
                x.press(round(centre[0] + 1.04 * (tx - centre[0])) + 6, round(centre[1] + 1.04 * (ty - centre[1])) - 3)
            return app.wait_for_stdout_lines(11)

    def test_the_printed_rule_sets_the_matrix_and_the_old_one_does_not(self):
        lines = self.printed_report()
        rule, matrix_text = lines[10], lines[7].strip()
        self.assertIn('"0a1b"', rule)
        self.assertIn('"2c3d"', rule)
        rules = [
            # (what, the rules file, the matrix it must give the USB and the I2C touch screen)
            ("the printed rule", rule, (matrix_text, matrix_text)),
            ("the old rule", old_rule(matrix_text), (None, None)),
            # Without the seat clause, which never matches, the old rule still misses the I2C one.
            ("the old rule without its seat clause", old_rule(matrix_text, seat=False), (matrix_text, None)),
        ]
        for what, text, wanted in rules:
            for (device, fixture, syspath), expected in zip(DEVICES, wanted):
                with self.subTest(device=device, rule=what):
                    properties = private_udev.udev_properties(fixture, syspath, text + "\n")
                    got = properties.get("LIBINPUT_CALIBRATION_MATRIX")
                    sys.stderr.write("%s on the %s: LIBINPUT_CALIBRATION_MATRIX %s\n"
                                     % (what, device, "unset" if got is None else "=" + got))
                    # udev saw a touch screen: the system's rules ran on the mocked device.
                    self.assertEqual(properties.get("ID_INPUT_TOUCHSCREEN"), "1", properties)
                    self.assertEqual(got, expected, "%s on the %s:\n%s" % (what, device, text))

    def test_libinput_applies_the_matrix_of_the_printed_rule(self):
        lines = self.printed_report()
        rule, matrix_text = lines[10], lines[7].strip()
        c = [float(v) for v in matrix_text.split()]
        touches = [(1024, 1024), (3072, 1024), (2048, 3072)]  # device units
        rules = [
            # (what, the rules file, the calibration that libinput must apply)
            ("the printed rule", rule, c),
            ("the old rule", old_rule(matrix_text), None),
        ]
        for what, text, calibration in rules:
            with self.subTest(rule=what):
                applied, downs = private_udev.libinput_touches(text + "\n", touches)
                sys.stderr.write("%s: libinput %s, touches at %s %% of the screen\n"
                                 % (what, "applies " + applied if applied else "applies no calibration", downs))
                if calibration is None:
                    self.assertIsNone(applied)
                else:
                    self.assertIsNotNone(applied, "libinput applies no calibration")
                    # libinput keeps the first six numbers, as floats.
                    self.assertEqual([float(v) for v in applied.split()],
                                     [float("%f" % struct.unpack("f", struct.pack("f", v))[0]) for v in c[:6]])
                k = calibration or [1, 0, 0, 0, 1, 0]
                expected = [(percent(k[0] * u + k[1] * v + k[2]), percent(k[3] * u + k[4] * v + k[5]))
                            for u, v in ((x / RANGE, y / RANGE) for x, y in touches)]
                self.assertEqual(len(downs), len(expected), downs)
                for down, want in zip(downs, expected):
                    # Within the 0.01 % that libinput prints.
                    self.assertTrue(all(abs(a - b) <= 0.006 for a, b in zip(down, want)),
                                    "%s: %s\nlibinput put the touches at %s, not at %s" % (what, text, downs, expected))


if __name__ == "__main__":
    xharness.main()
