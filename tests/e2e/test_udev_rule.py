"""The udev rule that the calibrator prints, installed and run by the real
udev on a mocked USB and a mocked I2C touch screen (umockdev): the device
gets LIBINPUT_CALIBRATION_MATRIX, the matrix text of the report. The rule
that the calibrator used to print gets nothing on either.

The pressing device has vendor and product ids 0a1b and 2c3d: GDK reads
them from its "Device Product ID" property, set before the calibrator
starts. The fixtures describe touch screens with the same ids: the event
node, its input device with id/vendor and id/product, and the USB or I2C
device above it (fixtures/*.umockdev).
"""

import os
import sys
import unittest

import private_udev
import reference
import xharness
from test_calibrator import BACKGROUND, CORE_POINTER, SIDE_BY_SIDE
from xharness import XSession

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
            app = x.start([os.environ["OSTREVAN"]])
            x.wait_for_windows(app)
            x.wait_for_pixels({xy: BACKGROUND for m in x.monitors for xy in m.corners()})
            _, targets = reference.targets(SIDE_BY_SIDE[1])
            for tx, ty in targets:
                x.press(int(tx) + 6, int(ty) - 3)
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

if __name__ == "__main__":
    xharness.main()
