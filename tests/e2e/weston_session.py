"""A Wayland session for the end-to-end tests: weston with its X11 backend
on a private X server of the harness (each of its outputs a window there)
and Xwayland for X programs, as a Wayland desktop has it.

    x = self.session(OUTER, window_manager=False)
    with WestonSession(x, outputs=2) as wayland:
        app = wayland.start([PROGRAM], native=True)
        wayland.press(1, 80, 60)

A press at an output's pixel goes to the outer X server's pointer over that
output's window; weston takes it from there and hands it to the Wayland or
Xwayland client below it. Every wait is bounded and fails at once when
weston ends.
"""

import os
import re
import shutil
import subprocess
import tempfile

import xharness
from xharness import App, wait_until

OUTPUT_SIZE = (640, 480)
"""Each output's size in pixels."""

OUTER = [(1920, 1080, 0, 0)]
"""The outer X server: one monitor with room for the output windows side by
side. No window manager may run there, so that each goes where it is moved
(weston opens them all at the top left corner)."""


class WestonSession:
    def __init__(self, x, outputs=2):
        self.x = x
        self.count = outputs
        self.runtime_dir = None
        self.xwayland_display = None
        self.origins = None  # each output window's top left corner on the outer server, in output order
        self._weston = None

    def __enter__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="ostrevan-wayland-")
        try:
            self._start()
        except BaseException:
            self._tear_down()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            print("\n=== weston log:\n" + self.log_tail(), flush=True)
        self._tear_down()
        return False

    def _tear_down(self):
        if self._weston is not None:
            # SIGTERM: weston ends Xwayland and removes its sockets and lock files.
            xharness._stop_group(self._weston)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def _path(self, name):
        return os.path.join(self.runtime_dir, name)

    def log_tail(self, lines=30):
        """The last lines of weston's log (all of it when lines is None)."""
        try:
            with open(self._path("weston.log"), errors="replace") as log:
                return "".join(log.readlines()[-lines:] if lines else log.readlines())
        except FileNotFoundError:
            return "(no log)\n"

    def _start(self):
        width, height = OUTPUT_SIZE
        with open(self._path("weston.err"), "wb") as errors:
            self._weston = subprocess.Popen(
                xharness.orphan_guard() + [
                    "weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
                    "--shell=desktop-shell.so", "--xwayland", "--socket=wayland-0",
                    "--output-count=%d" % self.count, "--width=%d" % width, "--height=%d" % height,
                    "--log=" + self._path("weston.log")],
                env=self.x.env({"XDG_RUNTIME_DIR": self.runtime_dir}),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                start_new_session=True)

        def running():
            if self._weston.poll() is not None:
                raise RuntimeError("weston exited with status %d\n%s" % (self._weston.returncode, self.log_tail()))

        def output_windows():
            """{output: (window id, (x, y))}: xwininfo gives each window's
            absolute position last, "WxH+X+Y  +ABSX+ABSY"."""
            tree = self.x.run(["xwininfo", "-root", "-tree"]).stdout
            return dict((int(n), (int(wid, 16), (int(ax), int(ay)))) for wid, n, ax, ay in re.findall(
                r'^\s*(0x[0-9a-f]+) "Weston Compositor - screen(\d+)".*\s\+(-?\d+)\+(-?\d+)$', tree, re.M))

        def ready():
            running()
            listening = re.search(r"xserver listening on display (:\d+)", self.log_tail(lines=None))
            if not listening or not os.path.exists(self._path("wayland-0")):
                return False
            self.xwayland_display = listening.group(1)
            found = output_windows()
            return [found[n][0] for n in range(self.count)] if sorted(found) == list(range(self.count)) \
                else (False, sorted(found))

        def placed():
            running()
            at = [output_windows()[n][1] for n in range(self.count)]
            return at == self.origins or (False, at)

        try:
            windows = wait_until(ready, "weston's output windows and its Xwayland display")
            # Side by side, in output order, as weston lays its outputs out.
            self.origins = [(n * width, 0) for n in range(self.count)]
            for wid, (ox, oy) in zip(windows, self.origins):
                self.x.run([os.environ["XPRESS"], "move", str(wid), str(ox), str(oy)])
            wait_until(placed, "weston's output windows side by side")
        except xharness.HarnessTimeout as timeout:
            raise RuntimeError("weston did not come up: %s\n%s" % (timeout, self.log_tail())) from None

    def env(self, native):
        """The environment of a client: a Wayland client's as a Wayland
        desktop gives it (WAYLAND_DISPLAY and DISPLAY, GTK's own choice of
        backend), or with native=False an X11 program's on Xwayland
        (DISPLAY only)."""
        env = self.x.env({"DISPLAY": self.xwayland_display, "XDG_RUNTIME_DIR": self.runtime_dir})
        if native:
            env["WAYLAND_DISPLAY"] = "wayland-0"
            del env["GDK_BACKEND"]
        return env

    def start(self, args, native):
        """Starts a program in the session (see env); returns its App,
        stopped with the session's X server."""
        app = App(args, self.env(native))
        self.x.apps.append(app)
        return app

    def press(self, output, x, y):
        """Clicks at pixel (x, y) of the output."""
        ox, oy = self.origins[output]
        self.x.press(ox + x, oy + y)

    def monitor(self, output):
        """Where the output shows on the outer server, (width, height, x, y)
        in its desktop pixels."""
        return OUTPUT_SIZE + self.origins[output]
