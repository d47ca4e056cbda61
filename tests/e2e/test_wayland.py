"""A Wayland desktop (weston, with Xwayland): the calibrator started as an X11
program on Xwayland, and as a Wayland client, as its desktop entry starts it
there. Neither can name the device behind a press, so each says so once at
start, refuses every press naming Wayland, prints nothing on standard output
and ends as usual."""

import os
import shutil
import signal
import subprocess
import tempfile

import reference
import screen_check
import xharness
from weston_session import OUTER, WestonSession, OUTPUT_SIZE
from xharness import WINDOW_BACKGROUND, wait_until

PRESSES = 5
PROBES = 10  # presses that may be lost before one reaches the program
PROBE_WAIT = 1.0  # seconds for each to show
OUTPUT = OUTPUT_SIZE + (0, 0)
# The five targets of an output, in its own pixels.
TARGETS = [(int(tx), int(ty)) for tx, ty in reference.targets(OUTPUT)[1]]


class OnWayland(xharness.SessionTestCase):
    def start(self, native):
        x = self.session(OUTER, window_manager=False)
        wayland = WestonSession(x).__enter__()
        self.addCleanup(wayland.__exit__, None, None, None)
        app = wayland.start([os.environ["OSTREVAN"]], native=native)
        return x, wayland, app

    def wait_until_shown(self, x, wayland, app, condition, what):
        """Waits until condition(screenshot) returns a true value, while the
        program runs; returns that value."""
        def shown():
            if app.process.poll() is not None:
                raise AssertionError("the program ended before its windows showed\n" + app.describe())
            return condition(x.screenshot())

        return wait_until(shown, what)

    def covered(self, shot, wayland, output):
        """Whether one of the program's windows covers the output, painted
        to its edges: the middle of each, since weston draws its pointer and
        rounds the corners of its own surfaces; not the top, where weston's
        panel may stay above a window that is not the active one."""
        width, height, x, y = wayland.monitor(output)
        edges = [(x + 2, y + height // 2), (x + width - 3, y + height // 2), (x + width // 2, y + height - 3)]
        return all(shot.pixel(*xy) == WINDOW_BACKGROUND for xy in edges)

    def reach_the_program(self, wayland, app, output):
        """weston may drop the first presses into a window that it has only
        just shown: presses a spot of the output away from the targets until
        one reaches the program, which says so on standard error."""
        width, height = OUTPUT_SIZE
        for _ in range(PROBES):
            said = len(app.stderr_lines)
            wayland.press(output, width // 2, height - 20)
            try:
                return wait_until(lambda: len(app.stderr_lines) > said, "the press to reach the program", PROBE_WAIT)
            except xharness.HarnessTimeout:
                pass
        raise AssertionError("no press reached the program\n" + app.describe())

    def refuse_presses(self, wayland, app, output):
        """Checks the start message, presses the output's five targets and
        checks that each is refused, naming Wayland."""
        # The message comes before the windows show.
        self.assertEqual(len(app.stderr_lines), 1, app.describe())
        notice = app.stderr_lines[0]
        for words in ("Wayland", "xinput", "udev rule", "Log in to an X11 session"):
            self.assertIn(words, notice)
        self.reach_the_program(wayland, app, output)
        said = len(app.stderr_lines)
        for tx, ty in TARGETS[:PRESSES]:
            wayland.press(output, tx, ty)

        def refused():
            if app.stdout_lines:
                raise AssertionError("a press was taken\n" + app.describe())
            return len(app.stderr_lines) >= said + PRESSES or (False, app.stderr_lines[said:])

        wait_until(refused, "%d refused presses" % PRESSES)
        self.assert_only_refusals(app)

    def assert_only_refusals(self, app):
        """After the start message, standard error has refusals alone, each
        naming Wayland."""
        for line in app.stderr_lines[1:]:
            self.assertTrue(line.startswith("ostrevan: press ignored: "), line)
            self.assertIn("Wayland", line)

    def test_on_xwayland_presses_are_refused_and_a_close_ends_it(self):
        x, wayland, app = self.start(native=False)
        # weston's window manager for X programs may stack both windows on one output.
        def covered_outputs(shot):
            return [n for n in range(wayland.count) if self.covered(shot, wayland, n)]

        output = self.wait_until_shown(x, wayland, app, covered_outputs, "an output covered by a window of the program")[0]
        self.refuse_presses(wayland, app, output)
        shown = [w for w in x.windows(app.pid, display=wayland.xwayland_display) if w.viewable]
        self.assertEqual(len(shown), wayland.count, app.describe())
        x.close(shown[0], display=wayland.xwayland_display)
        self.assertEqual(app.wait(), 0, app.describe())
        self.assertEqual(app.stdout_lines, [])
        self.assert_only_refusals(app)

    def test_as_a_wayland_client_each_window_is_on_its_monitor_and_presses_are_refused(self):
        x, wayland, app = self.start(native=True)

        # Each window full screen on its own output: the targets on output 1, none on output 0.
        def placed(shot):
            seen = (self.covered(shot, wayland, 0), screen_check.missing_crosses(shot, wayland.monitor(0)),
                    self.covered(shot, wayland, 1), screen_check.missing_crosses(shot, wayland.monitor(1)))
            if not seen[1]:
                raise AssertionError("the targets show on output 0: %s\n%s" % (seen, app.describe()))
            return seen == (True, [1, 2, 3, 4, 5], True, []) or (False, seen)

        self.wait_until_shown(x, wayland, app, placed, "a window on each output, the targets on output 1")
        self.refuse_presses(wayland, app, 1)
        # weston offers no way to close a window from outside; SIGTERM ends it as a close does.
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.describe())
        self.assertEqual(app.stdout_lines, [])
        self.assert_only_refusals(app)


class AskedForWaylandOnly(xharness.SessionTestCase):
    def test_the_failure_names_gdk_backend_not_the_x_server_that_answers(self):
        x = self.session(OUTER)
        runtime_dir = tempfile.mkdtemp(prefix="ostrevan-wayland-")
        self.addCleanup(shutil.rmtree, runtime_dir)
        advice = ".\nostrevan needs X11: start it with GDK_BACKEND unset or set to x11.\n"
        cases = [
            ({}, ": WAYLAND_DISPLAY is not set, and no Wayland compositor answers on wayland-0"),
            ({"WAYLAND_DISPLAY": "wayland-9"}, ": no Wayland compositor answers on wayland-9"),
        ]
        for extra, why in cases:
            with self.subTest(extra=extra):
                env = x.env(dict(extra, GDK_BACKEND="wayland", XDG_RUNTIME_DIR=runtime_dir))
                done = subprocess.run([os.environ["OSTREVAN"]], env=env, capture_output=True, text=True,
                                      timeout=60, stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, "ostrevan: GDK_BACKEND=wayland asks GTK for no X11 display, and it "
                                              "opened none of those" + why + advice)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    xharness.main()
