"""The real calibrator on a private X server: monitor layouts, presses from
one and two devices, the report on standard output, and what the monitors
show."""

import os
import struct
import subprocess
import unittest

import reference
import xharness
from screen_check import DARK_BLUE, DARK_GREEN, DARK_GREY, LIGHT_GREY, RED, has_colour, line_band
from xharness import CORE_POINTER, SIDE_BY_SIDE, wait_until


class CalibratorTest(xharness.SessionTestCase):
    """Starts a private X server with `layout` and the calibrator on it, its
    windows shown at their full size."""

    def start(self, layout):
        self.x = self.session(layout)
        self.layout = layout
        self.app, self.windows = self.x.start_calibrator()

    def expected_block(self, touches, device=CORE_POINTER, calibration_index=1):
        lines, _, _ = reference.report_block(self.layout, calibration_index, touches,
                                              self.x.device_id(device), device)
        return lines

    def wait_for_errors(self, count):
        def reported():
            errors = [line for line in self.app.stderr_lines if line.startswith("ostrevan: ")]
            return errors if len(errors) >= count else (False, self.app.describe())
        return wait_until(reported, "%d error reports" % count, watch=self.app)

    def target_touches(self, offset=(0, 0), centre_error=(0, 0), monitor=1):
        """Whole-pixel presses near the targets of a monitor, in desktop pixels."""
        _, sp = reference.targets(self.layout[monitor])
        touches = [(round(x) + offset[0], round(y) + offset[1]) for x, y in sp]
        touches[4] = (touches[4][0] + centre_error[0], touches[4][1] + centre_error[1])
        return [(float(x), float(y)) for x, y in touches]


class TwoMonitorsSideBySide(CalibratorTest):
    def setUp(self):
        self.start(SIDE_BY_SIDE)

    def test_each_set_prints_its_exact_block(self):
        first = self.target_touches(offset=(6, -3), centre_error=(2, 1))
        self.x.press_all(first)
        self.assertEqual(self.app.wait_for_stdout_lines(11), self.expected_block(first))

        second = self.target_touches(offset=(-4, 5), centre_error=(0, -7))
        self.x.press_all(second)
        self.assertEqual(self.app.wait_for_stdout_lines(22)[11:], self.expected_block(second))
        self.assertEqual(self.app.stderr_lines, [])

    def test_screen_shows_numbers_targets_results_and_pending_touches(self):
        self.x.press_all(self.target_touches(offset=(5, 5)))
        self.app.wait_for_stdout_lines(11)
        master, _ = self.x.create_master("Second")
        self.x.press_all([(2000, 500), (2010, 510)], master=master)
        cal_x = 1920

        def painted():
            shot = self.x.screenshot()
            # Header and result of the core pointer in blue, then the second
            # device's line and its two touches in green.
            bands = [(has_colour(shot, cal_x + 15, *line_band(15)[:1], cal_x + 300, line_band(15)[1], DARK_BLUE)),
                     has_colour(shot, cal_x + 15, line_band(30)[0], cal_x + 900, line_band(30)[1], DARK_BLUE)]
            bands += [has_colour(shot, cal_x + 15, line_band(b)[0], cal_x + 300, line_band(b)[1], DARK_GREEN)
                      for b in (45, 60, 75)]
            return shot if all(bands) else (False, bands)

        shot = wait_until(painted, "the result and the pending touches on the calibration monitor", watch=self.app)
        if os.environ.get("OSTREVAN_SCREENSHOT"):
            shot.save(os.environ["OSTREVAN_SCREENSHOT"])
        # Nothing below the last pending line, and no green among the results.
        self.assertFalse(has_colour(shot, cal_x, 80, cal_x + 900, 100, DARK_GREEN))
        self.assertFalse(has_colour(shot, cal_x, 0, cal_x + 900, 35, DARK_GREEN))
        for n, (width, height, x, y) in enumerate(SIDE_BY_SIDE):
            self.assertTrue(has_colour(shot, x + 10, y + height // 2, x + height // 2, y + height - 10, LIGHT_GREY),
                            "monitor number %d" % n)
        self.assertFalse(has_colour(shot, 0, 0, 1920, 1080, RED), "no target on monitor 0")
        _, sp = reference.targets(SIDE_BY_SIDE[1])
        for i, (tx, ty) in enumerate(sp):
            tx, ty = int(tx), int(ty)
            for px, py in ((tx - 8, ty), (tx + 8, ty), (tx, ty - 8), (tx, ty + 8)):
                self.assertEqual(shot.pixel(px, py), RED, "cross %d" % (i + 1))
            self.assertTrue(has_colour(shot, tx + 10, ty - 34, tx + 32, ty - 10, DARK_GREY), "label %d" % (i + 1))

    def test_two_devices_interleaved_are_solved_each_on_its_own(self):
        master, _ = self.x.create_master("Second")
        core = self.target_touches(offset=(3, 3))
        second = self.target_touches(offset=(-9, 2), centre_error=(4, 0))
        for i in range(5):
            self.x.press_all([core[i]])
            self.x.press_all([second[i]], master=master)
        lines = self.app.wait_for_stdout_lines(22)
        self.assertEqual(lines[:11], self.expected_block(core))
        self.assertEqual(lines[11:], self.expected_block(second, device="Second XTEST pointer"))

        def both_shown():
            shot = self.x.screenshot()
            bands = [has_colour(shot, 1935, line_band(b)[0], 2800, line_band(b)[1], DARK_BLUE)
                     for b in (15, 30, 45, 60)]
            return all(bands) or (False, bands)
        wait_until(both_shown, "two headers and two results on the calibration monitor", watch=self.app)

    def test_presses_on_the_other_monitor_are_taken_where_they_are_on_the_desktop(self):
        # Monitor 0 takes the first press and the last two; monitor 1 the others.
        presses = self.target_touches(offset=(4, -2))
        presses[0] = (presses[0][0] - 1920, presses[0][1])
        presses[3:] = [(x - 1920, y) for x, y in presses[3:]]
        self.x.press_all(presses)
        self.assertEqual(self.app.wait_for_stdout_lines(11), self.expected_block(presses))

    def test_closing_any_window_ends_with_status_zero(self):
        self.x.close(self.windows[0])
        self.assertEqual(self.app.wait(), 0)
        self.assertEqual(self.app.stdout_lines, [])
        again, windows = self.x.start_calibrator()
        self.x.close(windows[1])
        self.assertEqual(again.wait(), 0)


class OtherLayouts(CalibratorTest):
    def test_unequal_monitors(self):
        self.start([(1920, 1080, 0, 0), (1366, 768, 1920, 0)])
        touches = self.target_touches(offset=(2, -1), centre_error=(1, 1))
        self.x.press_all(touches)
        lines = self.app.wait_for_stdout_lines(11)
        self.assertEqual(lines[0], "[(2090.75, 3115.25, 3115.25), (96.0, 96.0, 672.0), (1, 1, 1)]")
        self.assertEqual(lines, self.expected_block(touches))

    def test_three_monitors(self):
        self.start([(1280, 1024, 0, 0), (1920, 1080, 1280, 0), (1366, 768, 3200, 0)])
        touches = self.target_touches(offset=(-3, 4))
        self.x.press_all(touches)
        self.assertEqual(self.app.wait_for_stdout_lines(11), self.expected_block(touches))
        shot = self.x.screenshot()
        for n, (width, height, x, y) in enumerate(self.layout):
            self.assertTrue(has_colour(shot, x + 10, y + height // 2, x + height // 2, y + height - 10, LIGHT_GREY),
                            "monitor number %d" % n)

    def test_a_set_that_cannot_be_solved_is_dropped_and_the_next_one_works(self):
        # The calibration monitor below monitor 0 starts at desktop x = 0, so the
        # first three touches can all lie on that column: the touch matrix of the
        # first triple then has an exact zero pivot in whatever order its points
        # are taken (three touches on one line determine no fit).
        self.start([(1920, 1080, 0, 0), (1366, 768, 0, 1080)])
        failing = self.target_touches()
        failing[:3] = [(0.0, 1080.0 + y) for y in (100, 300, 500)]
        self.x.press_all(failing[:4])

        def pending_shown(expected):
            def check():
                shot = self.x.screenshot()
                shown = has_colour(shot, 15, 1080 + 5, 400, 1080 + 80, DARK_GREEN)
                return True if shown == expected else (False, shown)
            return check
        wait_until(pending_shown(True), "four pending touches", watch=self.app)

        self.x.press_all(failing[4:])
        self.assertIn("float division by zero", self.wait_for_errors(1)[0])
        self.assertEqual(self.app.wait_for_stdout_lines(1), [reference.matrix_line(
            reference.columns(reference.targets(self.layout[1])[1], (0, 1, 2)))])
        wait_until(pending_shown(False), "the dropped touches gone from the screen", watch=self.app)

        good = self.target_touches(offset=(1, 1))
        self.x.press_all(good)
        lines = self.app.wait_for_stdout_lines(12)
        self.assertEqual(lines[1:], self.expected_block(good))
        self.assertEqual(lines[5], "0.0 0.5844155844155844")

    def test_single_monitor_shows_no_target_and_records_nothing(self):
        self.start([(1920, 1080, 0, 0)])
        self.x.press_all([(240, 135), (1680, 135)])
        errors = self.wait_for_errors(2)
        for error in errors:
            self.assertIn("the desktop has 1 monitor and the calibration monitor is monitor 1", error)
        shot = self.x.screenshot()
        self.assertFalse(has_colour(shot, 0, 0, 1920, 1080, RED))
        self.assertFalse(has_colour(shot, 0, 0, 1920, 200, DARK_GREEN))
        self.assertTrue(has_colour(shot, 10, 540, 540, 1070, LIGHT_GREY))
        self.assertEqual(self.app.stdout_lines, [])


class TheCalibrationInPlace(CalibratorTest):
    """What the device's "libinput Calibration Matrix" holds when a set
    completes, read from the server."""

    # A first calibration's matrix, as the property holds it (32-bit floats).
    FIRST = ["1.0104166269302368", "0.0", "-0.0028645833", "0.0", "0.9907407164573669", "0.0041666667",
             "0.0", "0.0", "1.0"]

    def test_the_printed_matrix_includes_the_one_in_place(self):
        self.x = self.session(SIDE_BY_SIDE)
        self.layout = SIDE_BY_SIDE
        device = self.x.device_id(CORE_POINTER)
        self.x.set_matrix(device, self.FIRST)
        self.app, self.windows = self.x.start_calibrator()
        touches = self.target_touches(offset=(6, -3), centre_error=(2, 1))
        self.x.press_all(touches)
        floats = [struct.unpack("f", struct.pack("f", float(v)))[0] for v in self.FIRST]
        in_place = [floats[0:3], floats[3:6], floats[6:9]]
        expected = reference.report_block(SIDE_BY_SIDE, 1, touches, device, CORE_POINTER, current=in_place)[0]
        self.assertEqual(self.app.wait_for_stdout_lines(11), expected)
        self.assertNotEqual(expected, self.expected_block(touches))
        self.assertEqual(self.app.stderr_lines, [])

    def test_without_a_device_that_holds_it_each_set_says_so_on_standard_error(self):
        self.x = self.session(SIDE_BY_SIDE, calibration_property=False)
        self.layout = SIDE_BY_SIDE
        self.app, self.windows = self.x.start_calibrator()
        device = self.x.device_id(CORE_POINTER)
        for count, offset in ((1, (6, -3)), (2, (-4, 5))):
            touches = self.target_touches(offset=offset)
            self.x.press_all(touches)
            self.assertEqual(self.app.wait_for_stdout_lines(11 * count)[-11:], self.expected_block(touches))
            wait_until(lambda: len(self.app.stderr_lines) >= count or (False, self.app.describe()),
                       "a line on standard error for set %d" % count)
        self.assertEqual(self.app.stderr_lines, [
            'ostrevan: no X input device holds "libinput Calibration Matrix" for device %d, so the xinput commands'
            ' above cannot take effect on it; nor can the udev rule, since the device reports no vendor and product'
            ' id' % device] * 2)


class WithoutADisplay(unittest.TestCase):
    def test_exits_with_status_one_and_says_why(self):
        # No X server listens on display 9999: its socket would be /tmp/.X11-unix/X9999.
        cases = [
            ({}, [], ["no display: DISPLAY is not set and no --display was given", "'make demo'"]),
            ({"DISPLAY": ""}, [], ["no display: DISPLAY is not set", "'make demo'"]),
            ({"DISPLAY": ":9999"}, [], ["no X server answers on :9999\n"]),
            ({}, ["--display=:9999"], ["no X server answers on :9999\n"]),
            ({"DISPLAY": ":0"}, ["--display=:9999"], ["no X server answers on :9999\n"]),
        ]
        for env, args, messages in cases:
            done = subprocess.run([os.environ["OSTREVAN"]] + args, env=env, capture_output=True, text=True,
                                  timeout=60)
            self.assertEqual(done.returncode, 1, (env, args))
            for message in messages:
                self.assertIn(message, done.stderr, (env, args))
            self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    xharness.main()
