"""The printed calibration, applied as users apply it, takes effect on the
real X.Org libinput driver: on a mocked touch screen and a mocked pen
display (real_libinput.py), the calibrator's five targets are tapped, the
printed command is pasted into bash (the real xinput) or the printed udev
rule installed and the server restarted, and the same taps land within 2
pixels of the targets (the driver keeps whole device units).

The device lies on the calibration monitor (monitor 1) and misreports by a
known error (landing.py); X maps it over the whole root window (spanned)
or, after `xinput map-to-output`, onto the calibration monitor (mapped). A
pen display's presses come from its tool device, its calibration is held by
the other X device of the kernel device's name. Each test prints its row:
the worst landing before and after calibrating.
"""

import collections
import re
import sys

import inputtest
import landing
import mocked_evdev
import real_libinput
import reference
import xharness

TWO = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]
LANDS_WITHIN = 2.0  # desktop pixels
WAIT = 10.0  # seconds for the program or the server to answer a tap: it does so in well under one

Case = collections.namedtuple("Case", "name device layout root mapped error applied")
"""device: a mocked_evdev.MockedDevice; root: the root window's size when
larger than the monitors; applied: how each calibration in a row is
applied, each on top of the one before: "by id", "by name" (the xinput
command of the report, pasted) or "udev" (its rule installed, the server
restarted)."""

TOUCH, PEN = mocked_evdev.TOUCHSCREEN, mocked_evdev.PEN_DISPLAY

CASES = [
    Case("touchscreen_spanned_by_id", TOUCH, TWO, None, False, "scaled", ["by id"]),
    Case("touchscreen_mapped_by_name", TOUCH, TWO, None, True, "scaled", ["by name"]),
    Case("pen_display_spanned_by_id", PEN, TWO, None, False, "scaled", ["by id"]),
    Case("pen_display_mapped_by_name", PEN, TWO, None, True, "scaled", ["by name"]),
    # Calibrating again, without a reset, keeps the first calibration.
    Case("second_calibration_spanned", TOUCH, TWO, None, False, "scaled", ["by id", "by id"]),
    Case("second_calibration_mapped", TOUCH, TWO, None, True, "scaled", ["by id", "by id"]),
    Case("second_calibration_pen_display", PEN, TWO, None, True, "offset", ["by name", "by name"]),
    Case("udev_rule_touchscreen", TOUCH, TWO, None, False, "scaled", ["udev"]),
    Case("udev_rule_pen_display", PEN, TWO, None, False, "scaled", ["udev"]),
    Case("udev_rule_after_a_calibration", TOUCH, TWO, None, False, "scaled", ["by id", "udev"]),
    # The taps land on whole pixels: one triple's points lie on a line through the desktop's origin.
    Case("upside_down_spanned", mocked_evdev.WHOLE_PIXEL_TOUCHSCREEN, TWO, None, False, "upside down", ["by id"]),
    # xrandr leaves such a root after monitors moved; X maps the device over all of it.
    Case("root_larger_than_monitors_spanned", TOUCH, TWO, (3940, 1080), False, "scaled", ["by id"]),
]


class Report:
    """What the calibrator printed for one set: the xinput commands and the
    udev rule."""

    def __init__(self, lines):
        commands = [(first, second) for first, second in zip(lines, lines[1:])
                    if first.startswith("xinput set-float-prop ")]
        self.by_id = [c for c in commands if re.match(r"xinput set-float-prop \d+ ", c[0])]
        self.by_name = [c for c in commands if c not in self.by_id]
        self.rule = [line for line in lines if line.startswith("ACTION==")]
        if len(self.by_id) != 1 or len(self.by_name) != 1 or len(self.rule) != 1:
            raise AssertionError("not one command of each kind in the report:\n" + "\n".join(lines))

    def command(self, how):
        return "\n".join((self.by_id if how == "by id" else self.by_name)[0]) + "\n"

    def rule_matrix(self):
        return re.search(r'ENV\{LIBINPUT_CALIBRATION_MATRIX\}="([^"]*)"', self.rule[0]).group(1).split()


class RealDriverLanding(xharness.SessionTestCase):
    def setUp(self):
        reason = real_libinput.why_unavailable()
        if reason:
            self.skipTest(reason)

    def start(self, case, rules=""):
        """A session with the case's layout and device; returns it, the
        device's event client and the ids of the X devices that press and
        that hold the calibration."""
        server = real_libinput.MockedInputServer(case.device, rules)
        # The real driver gives its own devices the property, and the tool none.
        x = self.session(case.layout, root=case.root, server=server, calibration_property=False)
        holder = inputtest.wait_for_device(x, case.device.name, WAIT)
        events = server.client()
        self.addCleanup(events.close)
        pressing = holder
        if case.device.pen:
            # The driver adds the tool at the pen's first proximity.
            events.pen_in(0, 0)
            events.pen_out()
            pressing = inputtest.wait_for_device(x, case.device.name + " Pen (0)", WAIT)
        if case.mapped:
            x.run(["xinput", "map-to-output", str(pressing), "DUMMY1"])
        return x, server, events, pressing, holder

    def run_case(self, case):
        x, _, events, pressing, holder = self.start(case)
        calibration = x.monitors[1]
        _, targets = reference.targets(calibration)
        error = landing.panel_error(case.error, calibration.width, calibration.height)
        units = real_libinput.device_units(case.device, landing.reported(error, calibration, targets))
        before = self.landings(x, events, units, pressing)

        reports, refused = [], []
        for how in case.applied:
            report = self.report(x, events, units)
            reports.append(report)
            if how == "udev":
                # The rule installed, the machine restarted: a new server, the device set up anew.
                x.__exit__(None, None, None)
                x, server, events, pressing, holder = self.start(case, rules=report.rule[0] + "\n")
                self.assertEqual(server.udev_properties().get("LIBINPUT_CALIBRATION_MATRIX"),
                                 " ".join(report.rule_matrix()), report.rule[0])
                shown = x.matrix(holder, xharness.PROPERTY + " Default")
                self.assertEqual([float(v) for v in shown],
                                 [float(v) for v in xharness.as_xinput_shows(report.rule_matrix())], shown)
                continue
            pasted = x.paste_into_bash(report.command(how))
            if pasted.returncode != 0:
                refused.append("%s: status %d, %s" % (report.command(how), pasted.returncode, pasted.stderr.strip()))
        after = self.landings(x, events, units, pressing)
        sys.stderr.write("\n| %-34s | before %8.1f px | after %8.2f px | %s\n"
                         % (case.name, landing.worst(before, targets), landing.worst(after, targets),
                            "; ".join(r.by_id[0][1].strip() for r in reports)))
        self.assertEqual(refused, [], "the pasted command failed")
        self.assertLessEqual(landing.worst(after, targets), LANDS_WITHIN,
                             "landed at %s, the targets are %s" % (after, targets))

    def landings(self, x, events, units, pressing):
        """Where the taps land, in desktop pixels."""
        with inputtest.TouchWatcher(x, len(units), WAIT) as watcher:
            events.taps(units)
        self.assertEqual({source for source, _, _ in watcher.landings}, {pressing})
        return [(lx, ly) for _, lx, ly in watcher.landings]

    def report(self, x, events, units):
        """What the calibrator prints for the taps."""
        app, _ = x.start_calibrator()
        events.taps(units)

        def reported():
            if app.process.poll() is not None:
                raise AssertionError("the calibrator ended\n" + app.describe())
            lines = app.stdout_lines
            return lines if any(line.startswith("ACTION==") for line in lines) else (False, app.describe())

        try:
            lines = xharness.wait_until(reported, "the report of the five taps", WAIT)
        finally:
            # Its windows would take the taps that follow.
            app.stop()
        return Report(lines)


for _case in CASES:
    setattr(RealDriverLanding, "test_" + _case.name, lambda self, case=_case: self.run_case(case))


if __name__ == "__main__":
    xharness.main()
