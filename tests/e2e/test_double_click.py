"""Quick presses at one place. After a second quick press at about the same
place GTK adds a double-click event, and emits "button-press-event" for it
as it does for each press; the calibrator counts every emission, whatever
its type, so a double click is three touches, and so is a double tap of a
touch screen.

Each device presses targets 1 to 4, double-clicking target 4, and then
targets 2, 3, 1, 4 and 5. The double click's two presses are touches 4 and 5
of the first set; its third touch, on target 4, begins the second set, which
then ends at the second press of target 4, and the last press (the centre)
waits in a third set. Were the double click two touches, the second set
would be the five presses after it, and its report another.
"""

import os

import inputtest
import reference
import xharness
from xharness import CORE_POINTER, SIDE_BY_SIDE

PANEL = "Example Touch Panel"
DESKTOP = (3840, 1080)
SPANNED = [1, 0, 0, 0, 1, 0, 0, 0, 1]  # X's default: the panel spans the desktop

TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT, CENTRE = range(5)  # the targets, 1 to 5
PRESSES = [TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT, BOTTOM_LEFT,
           TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_LEFT, CENTRE]
# One touch per press, and the double click's own after its second press.
TOUCHES = PRESSES[:5] + [BOTTOM_LEFT] + PRESSES[5:]
SETS = [TOUCHES[0:5], TOUCHES[5:10]]

# Longer than GTK's 400 ms, so that two presses sent back to back stay one double click on a
# loaded machine too. Presses more than 5 px apart are never one, however quick.
SETTINGS = "[Settings]\ngtk-double-click-time = 5000\n"


class DoubleClicks(xharness.SessionTestCase):
    def test_a_double_click_and_a_double_tap_are_three_touches_each(self):
        x = self.session(input_devices=[(PANEL, "Touch")])
        settings = os.path.join(x.env()["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.ini"), "w") as ini:
            ini.write(SETTINGS)
        panel_id = inputtest.wait_for_device(x, PANEL)
        panel = inputtest.TouchPanel(x.input_socket(PANEL))
        self.addCleanup(panel.close)

        _, targets = reference.targets(SIDE_BY_SIDE[1])
        clicks = [(round(tx) + 3, round(ty) - 2) for tx, ty in targets]
        taps = [inputtest.device_units((tx - 2.6, ty + 1.3), SPANNED, DESKTOP) for tx, ty in targets]
        # Where the panel's taps land, as an X client sees them before the calibrator runs.
        with inputtest.TouchWatcher(x, len(taps)) as watcher:
            panel.taps(taps)
        landings = [(lx, ly) for _, lx, ly in watcher.landings]

        def blocks(points, did, name):
            lines = []
            for touches in SETS:
                lines += reference.report_block(SIDE_BY_SIDE, 1, [tuple(map(float, points[t])) for t in touches],
                                                did, name)[0]
            return lines

        app, windows = x.start_calibrator()
        # Every click through one connection, back to back.
        x.run([os.environ["XPRESS"], "presses"], input="".join("%d %d 2\n" % clicks[t] for t in PRESSES))
        expected = blocks(clicks, x.device_id(CORE_POINTER), CORE_POINTER)
        self.assertEqual(app.wait_for_stdout_lines(22), expected)

        panel.taps([taps[t] for t in PRESSES])
        expected += blocks(landings, panel_id, PANEL)
        self.assertEqual(app.wait_for_stdout_lines(44), expected)
        # Each device's centre press waits in a set of its own.
        x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        self.assertEqual(app.stdout_lines, expected)
        self.assertEqual(app.stderr_lines, [])


if __name__ == "__main__":
    xharness.main()
