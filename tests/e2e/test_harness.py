"""Checks the end-to-end harness itself with the probe program: monitors,
full-screen windows, presses from one and two master pointers,
screenshots and closing a window."""

import os
import unittest

import inputtest
import xharness
from xharness import XSession

LAYOUT = [(1920, 1080, 0, 0), (1366, 768, 1920, 0)]
COLOUR = (0x20, 0xA0, 0x40)
BLACK = (0, 0, 0)


class ProbeOnTwoMonitors(unittest.TestCase):
    def setUp(self):
        self.x = XSession(LAYOUT).__enter__()
        self.addCleanup(self.x.__exit__, None, None, None)
        self.probe = self.x.start([os.environ["E2E_PROBE"], "%02x%02x%02x" % COLOUR])
        self.windows = self.x.wait_for_windows(self.probe)
        # Only a window painted at its full size has laid out its event box
        # at that size; a press before that may miss the box.
        self.x.wait_for_pixels({xy: COLOUR for m in self.x.monitors for xy in m.corners()}, self.probe)

    def test_one_full_screen_window_per_monitor(self):
        viewable = [w for w in self.x.windows(self.probe.pid) if w.viewable]
        self.assertEqual([(w.width, w.height, w.x, w.y) for w in viewable], LAYOUT)

    def test_screenshot_shows_the_windows_and_nothing_beyond(self):
        shot = self.x.screenshot()
        self.assertEqual((shot.width, shot.height), (3286, 1080))
        self.assertEqual(shot.pixel(960, 540), COLOUR)
        self.assertEqual(shot.pixel(2603, 384), COLOUR)
        # Below the second monitor the bare root window shows.
        self.assertEqual(shot.pixel(2603, 1000), BLACK)

    def test_presses_arrive_from_each_master_pointer(self):
        core = self.x.device_id("Virtual core XTEST pointer")
        master, second = self.x.create_master("Second")
        self.assertNotIn(second, (core, master))
        presses = [
            # (desktop x, desktop y, master pointer, expected line)
            (2000, 100, None, "press Virtual core XTEST pointer %d 80 100" % core),
            (2000, 100, master, "press Second XTEST pointer %d 80 100" % second),
            (1919, 1079, master, "press Second XTEST pointer %d 1919 1079" % second),
            (3285, 767, None, "press Virtual core XTEST pointer %d 1365 767" % core),
        ]
        for x, y, pointer, _ in presses:
            self.x.press(x, y, master=pointer)
        self.assertEqual(self.probe.wait_for_stdout_lines(len(presses)),
                         [line for _, _, _, line in presses])

    def test_closing_a_window_ends_the_program(self):
        self.x.close(self.windows[1])
        self.assertEqual(self.probe.wait(), 0)


class ProbeTouched(unittest.TestCase):
    """Touches of an inputtest touch panel reach the probe as the
    pointer-emulated presses of the first finger: one per tap, one per drag
    (where it went down), none for a second finger."""

    LAYOUT = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]
    SPANNED = [1, 0, 0, 0, 1, 0, 0, 0, 1]
    PANEL = "Harness Touch Panel"

    def test_taps_drags_and_second_fingers(self):
        x = XSession(self.LAYOUT, mouse_bindings=False, input_devices=[(self.PANEL, "Touch")]).__enter__()
        self.addCleanup(x.__exit__, None, None, None)
        panel_id = inputtest.wait_for_device(x, self.PANEL)
        probe = x.start([os.environ["E2E_PROBE"], "%02x%02x%02x" % COLOUR])
        x.wait_for_windows(probe)
        x.wait_for_pixels({xy: COLOUR for m in x.monitors for xy in m.corners()}, probe)

        def units(point):
            # Multiples of 15 and 135 pixels are whole device units on 3840x1080.
            return inputtest.device_units(point, self.SPANNED, (3840, 1080))

        with inputtest.TouchPanel(x.input_socket(self.PANEL)) as panel:
            panel.tap(*units((2010, 135)))
            panel.drag([units((1005, 540)), units((1500, 600)), units((2505, 675))])
            panel.tap_with_second_finger(units((3015, 945)), units((300, 270)))
            panel.tap(*units((15, 1080 - 135)))
        presses = ["press %s %d %s" % (self.PANEL, panel_id, at) for at in ("90 135", "1005 540", "1095 945", "15 945")]
        # The last tap comes after the others are processed: a press too many would show before it.
        self.assertEqual(probe.wait_for_stdout_lines(len(presses)), presses)


if __name__ == "__main__":
    xharness.main()
