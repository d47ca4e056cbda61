"""The calibration with real touch events instead of XTest presses: a touch
panel of X.Org's inputtest driver taps the targets, and the calibrator takes
the presses that X emulates for each touch sequence's first finger. A drag
counts once, where the finger went down; a second finger put down while the
first rests adds no touch.

Where each tap lands is first seen by a real X client (`xpress touches`),
before the calibrator starts; the report must be the reference block for
those positions.
"""

import inputtest
import reference
import xharness
from xharness import SIDE_BY_SIDE

PANEL = "Example Touch Panel"
DESKTOP = (3840, 1080)
SPANNED = [1, 0, 0, 0, 1, 0, 0, 0, 1]  # X's default: the panel spans the desktop


class RealTouches(xharness.SessionTestCase):
    def setUp(self):
        self.x = self.session(input_devices=[(PANEL, "Touch")])
        self.device = inputtest.wait_for_device(self.x, PANEL)
        self.panel = inputtest.TouchPanel(self.x.input_socket(PANEL))
        self.addCleanup(self.panel.close)

    def units(self, point):
        return inputtest.device_units(point, SPANNED, DESKTOP)

    def taps_off_the_targets(self, dx, dy):
        """The panel's taps (dx, dy) desktop pixels off each target, and the
        block that they make, from where they land before the calibrator
        runs."""
        _, targets = reference.targets(SIDE_BY_SIDE[1])
        taps = [self.units((tx + dx, ty + dy)) for tx, ty in targets]
        with inputtest.TouchWatcher(self.x, len(taps)) as watcher:
            self.panel.taps(taps)
        touches = [(lx, ly) for _, lx, ly in watcher.landings]
        return taps, reference.report_block(SIDE_BY_SIDE, 1, touches, self.device, PANEL)[0]

    def test_taps_drags_and_a_second_finger(self):
        # A few pixels off each target, and off by a fraction of a pixel.
        taps, expected = self.taps_off_the_targets(6.3, -3.6)

        app, _ = self.x.start_calibrator()
        # The first touch drags away from its target, across to the other monitor.
        self.panel.drag([taps[0], self.units((1500, 500)), self.units((200, 900))])
        # While the second rests on its target, another finger taps monitor 0.
        self.panel.tap_with_second_finger(taps[1], self.units((960, 540)))
        self.panel.taps(taps[2:])
        self.assertEqual(app.wait_for_stdout_lines(11), expected)
        # Nothing is left pending: plain taps make the same set again.
        self.panel.taps(taps)
        self.assertEqual(app.wait_for_stdout_lines(22)[11:], expected)
        self.assertEqual(app.stderr_lines, [])

    def test_a_panel_moved_to_another_master_or_floated_keeps_its_touches(self):
        # X keeps a slave's id when it changes masters; GDK reports it removed
        # from one seat and added to another all the same.
        taps, expected = self.taps_off_the_targets(2.3, -1.6)
        master, _ = self.x.create_master("Second")
        app, windows = self.x.start_calibrator()
        device = str(self.device)
        moves = [
            # (taps before, the moves between them)
            (taps[:2], [["reattach", device, str(master)]]),
            (taps[2:4], [["float", device], ["reattach", device, "Virtual core pointer"]]),
            (taps[4:], []),
        ]
        for before, commands in moves:
            self.panel.taps(before)
            for command in commands:
                self.x.run(["xinput"] + command)
        # Input that the server has taken reaches the program before the close.
        self.x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        self.assertEqual(app.stdout_lines, expected)
        self.assertEqual(app.stderr_lines, [])

    def test_a_panel_disabled_mid_set_loses_its_touches(self):
        # Disabled, the device is gone for X as if unplugged; enabled again,
        # it starts a set of its own.
        taps, expected = self.taps_off_the_targets(-1.7, 2.4)
        app, windows = self.x.start_calibrator()
        self.panel.taps(taps[:2])
        self.x.run(["xinput", "disable", str(self.device)])
        self.x.run(["xinput", "enable", str(self.device)])
        # The driver closes its socket while the device is off.
        self.panel.close()
        self.panel = inputtest.TouchPanel(self.x.input_socket(PANEL))
        self.addCleanup(self.panel.close)
        self.panel.taps(taps)
        self.x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        self.assertEqual(app.stdout_lines, expected)
        self.assertEqual(app.stderr_lines, [])


if __name__ == "__main__":
    xharness.main()
