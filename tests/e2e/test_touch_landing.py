"""The printed calibration, applied where libinput applies it, puts real
touches on the targets.

A touch panel of X.Org's inputtest driver lies on the calibration monitor
and reports every touch with a known error (an offset, a scale a few percent
off, a quarter turn). X maps it either over the whole desktop (its
Coordinate Transformation Matrix M is the identity) or onto the calibration
monitor (`xinput map-to-output`). The panel touches the five targets of the
running calibrator, which prints a calibration matrix C. libinput applies C
to the device position before X applies M, so setting the device's matrix
to M·C has exactly the effect that C has on a libinput device; the same five
touches are then made again, and a real X client (`xpress touches`) sees
where each lands: within 2 pixels of its target.

The same touches through the arithmetic the calibrator used before (touch
point = the calibration monitor's origin + the position in the window that
received the press; the matrix normalised to the desktop with the offset
steps) miss in every case; each test prints its row of the table, the worst
landing error of both.
"""

import collections
import re
import sys

import inputtest
import landing
import reference
import xharness

PANEL = "Calibration Test Panel"
LANDS_WITHIN = 2.0  # desktop pixels

TWO = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]
# The calibration monitor (monitor 1) at the desktop origin, left of monitor 0.
TWO_CALIBRATION_LEFT = [(1920, 1080, 1920, 0), (1920, 1080, 0, 0)]
THREE_MIDDLE = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0), (1920, 1080, 3840, 0)]
THREE_UNEQUAL = [(1280, 1024, 0, 0), (1920, 1080, 1280, 0), (1366, 768, 3200, 0)]


Case = collections.namedtuple("Case", "name layout mapped error root env", defaults=(None, None))

# What the calibrator says on standard error for a device that X maps over
# desktop no monitor shows (the id is the panel's).
UNSHOWN_DESKTOP = ("ostrevan: device %d covers desktop that no monitor shows: X moves touches there onto a monitor,"
                   " and they cannot be calibrated; map the device to its monitor first with xinput map-to-output"
                   " %d DUMMY1, then calibrate again")

CASES = [
    # Touches 1 and 3 land on one line through the desktop origin.
    Case("spanned_two_exact", TWO, False, "exact"),
    Case("spanned_two_scaled", TWO, False, "scaled"),
    Case("spanned_calibration_left_offset", TWO_CALIBRATION_LEFT, False, "offset"),
    Case("spanned_three_middle_offset", THREE_MIDDLE, False, "offset"),
    Case("spanned_three_middle_quarter_turn", THREE_MIDDLE, False, "quarter turn"),
    Case("mapped_two_offset", TWO, True, "offset"),
    Case("mapped_two_scaled", TWO, True, "scaled"),
    Case("mapped_calibration_left_scaled", TWO_CALIBRATION_LEFT, True, "scaled"),
    Case("mapped_three_unequal_quarter_turn", THREE_UNEQUAL, True, "quarter turn"),
    # X maps the device over the whole root window, 100 px wider than the
    # monitors (xrandr leaves such roots after monitors move). Spanned, it
    # covers the strip that no monitor shows, and the calibrator says so.
    Case("spanned_two_in_a_wider_root_offset", TWO, False, "offset", root=(3940, 1080)),
    Case("mapped_two_in_a_wider_root_scaled", TWO, True, "scaled", root=(3940, 1080)),
    # GDK counts in application pixels, two X pixels each.
    Case("spanned_two_at_gdk_scale_2_offset", TWO, False, "offset", env={"GDK_SCALE": "2"}),
]


def rows(nine):
    return [list(nine[0:3]), list(nine[3:6]), list(nine[6:9])]


def receiving_monitor(monitors, point):
    for monitor in monitors:
        if monitor.x <= point[0] < monitor.x + monitor.width and monitor.y <= point[1] < monitor.y + monitor.height:
            return monitor
    raise AssertionError("%s lands on no monitor: the calibrator never sees it" % (point,))


def old_formula(monitors, landings):
    """The matrix text the calibrator printed before for these landings of
    the five touches (desktop pixels): each touch taken as the calibration
    monitor's origin plus its position in the window that received it, the
    averaged fit scaled to fractions of the desktop and then shifted by
    c00·dx + c01·dy − dx and c10·dx + c11·dy − dy."""
    calibration = monitors[1]
    touches = []
    for point in landings:
        window = receiving_monitor(monitors, point)
        touches.append((calibration.x + point[0] - window.x, calibration.y + point[1] - window.y))
    _, sp = reference.targets(calibration)
    fits = [reference.product(reference.columns(sp, triple), reference.inverse(reference.columns(touches, triple)))
            for triple in reference.TRIPLES]
    c = [[((fits[0][r][k] + fits[1][r][k]) + fits[2][r][k] + fits[3][r][k]) / 4 for k in range(3)] for r in range(3)]
    sw, sh = reference.screen_size(monitors)
    dx, dy = calibration.x / sw, calibration.y / sh
    c[0][1] = c[0][1] * (sh / sw)
    c[0][2] = c[0][2] * (1 / sw)
    c[0][2] = c[0][2] + ((c[0][0] * dx + c[0][1] * dy) - dx)
    c[1][0] = c[1][0] * (sw / sh)
    c[1][2] = c[1][2] * (1 / sh)
    c[1][2] = c[1][2] + ((c[1][0] * dx + c[1][1] * dy) - dy)
    return " ".join("%.10f" % e for row in c for e in row)


class CalibratorError(AssertionError):
    pass


class TouchesLandOnTheTargets(xharness.SessionTestCase):
    def run_case(self, case):
        x = self.session(case.layout, input_devices=[(PANEL, "Touch")], root=case.root)
        self.x = x
        self.case = case
        monitors = x.monitors
        calibration = monitors[1]
        self.device = inputtest.wait_for_device(x, PANEL)
        if case.mapped:
            x.run(["xinput", "map-to-output", str(self.device), "DUMMY1"])
        m = rows(self.device_matrix())
        panel = inputtest.TouchPanel(x.input_socket(PANEL))
        self.addCleanup(panel.close)

        # The finger on each target; the panel reports it through its error.
        _, targets = reference.targets(calibration)
        error = landing.panel_error(case.error, calibration.width, calibration.height)
        units = [(ux * inputtest.UNITS, uy * inputtest.UNITS)
                 for ux, uy in landing.reported(error, calibration, targets)]

        before = self.landings(panel, units)
        formulas = [("printed", self.printed_matrix(panel, units)), ("old", old_formula(monitors, before))]
        worst = {}
        for which, text in formulas:
            c = rows([float(v) for v in text.split()])
            self.set_device_matrix(reference.product(m, c))
            worst[which] = landing.worst(self.landings(panel, units), targets)
        sys.stderr.write(
            "\n| %-34s | before %8.1f px | printed matrix: worst %8.4f px | old formula: worst %8.1f px |\n"
            % (case.name, landing.worst(before, targets), worst["printed"], worst["old"])
            + "".join("|   %-7s %s\n" % (which, text) for which, text in formulas))
        self.assertLessEqual(worst["printed"], LANDS_WITHIN, "printed %s" % formulas[0][1])
        self.assertGreater(worst["old"], LANDS_WITHIN, "the old formula lands within %g px" % LANDS_WITHIN)

    def device_matrix(self):
        listed = self.x.run(["xinput", "list-props", str(self.device)]).stdout
        match = re.search(r"Coordinate Transformation Matrix \(\d+\):\s*(.*)", listed)
        return [float(v) for v in match.group(1).split(",")]

    def set_device_matrix(self, matrix):
        self.x.run(["xinput", "set-prop", str(self.device), "Coordinate Transformation Matrix"]
                   + [repr(float(v)) for row in matrix for v in row])

    def landings(self, panel, units):
        """Where the five taps land, in desktop pixels."""
        with inputtest.TouchWatcher(self.x, len(units)) as watcher:
            panel.taps(units)
        self.assertEqual({d for d, _, _ in watcher.landings}, {self.device})
        return [(lx, ly) for _, lx, ly in watcher.landings]

    def printed_matrix(self, panel, units):
        """The matrix text that the calibrator prints for the five taps."""
        app, _ = self.x.start_calibrator(env=self.case.env)
        panel.taps(units)

        notes = [UNSHOWN_DESKTOP % (self.device, self.device)] if self.case.root and not self.case.mapped else []

        def reported():
            if any(line.startswith("ostrevan: ") and line not in notes for line in app.stderr_lines):
                raise CalibratorError("the calibrator reports an error\n" + app.describe())
            return len(app.stdout_lines) >= 11 and len(app.stderr_lines) >= len(notes)

        try:
            xharness.wait_until(reported, "the report of the five taps", watch=app)
        finally:
            # Its windows would take the touches that follow.
            app.stop()
        self.assertEqual(app.stderr_lines, notes)
        lines = app.stdout_lines[:11]
        by_id = 'xinput set-float-prop %d "libinput Calibration Matrix" \\' % self.device
        self.assertIn(by_id, lines, app.describe())
        return lines[lines.index(by_id) + 1].strip()


for _case in CASES:
    setattr(TouchesLandOnTheTargets, "test_" + _case.name, lambda self, case=_case: self.run_case(case))


if __name__ == "__main__":
    xharness.main()
