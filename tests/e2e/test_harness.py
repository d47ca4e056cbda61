"""Checks the end-to-end harness itself with the probe program: monitors,
full-screen windows, presses from one and two master pointers,
screenshots and closing a window."""

import os
import unittest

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
        self.x.wait_for_pixels({xy: COLOUR for m in self.x.monitors for xy in m.corners()})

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


if __name__ == "__main__":
    xharness.main()
