"""End-to-end harness: a private X.Org server with exact monitors, a window
manager, and the means to drive and watch a GTK program on it.

    with XSession([(1920, 1080, 0, 0), (1366, 768, 1920, 0)]) as x:
        app = x.start([PROGRAM])
        windows = x.wait_for_windows(app)
        x.press(2000, 100)
        lines = app.wait_for_stdout_lines(1)

Every wait polls a condition until it holds or a bounded time-out passes,
and gives up at once when what it watches has ended (the program whose
output or windows it awaits, the X server): what was awaited can no longer
come. Either raises HarnessTimeout (an AssertionError) that says what was
awaited, why the wait ended and what was seen last. Everything started is
stopped and every temporary file removed when the session ends, also when a
test fails.

A test that calibrates derives from SessionTestCase and sets up with

    x = self.session(SIDE_BY_SIDE)
    app, windows = x.start_calibrator()
    x.press_all(touches)

Programs: XPRESS names the press helper, OSTREVAN the calibrator (set by
CTest).
"""

import collections
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TIMEOUT = 30.0
"""Bound of a wait for something to start, in seconds: the X server, the
window manager, a program's windows and their first paint. Generous, as a
loaded machine under the sanitizers may need far longer than an idle one; a
passing test never waits for it."""

REACTION = 10.0
"""Bound of a wait for a running program's answer to what it has been sent
(its report after presses, its repaint, its end after a close request), in
seconds: these take some 1.3 s at worst in the suite under the sanitizers
on a loaded machine. The default of every wait but the start-ups."""

POLL = 0.02

XORG = "/usr/lib/xorg/Xorg"

SIDE_BY_SIDE = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]
"""Two monitors side by side, (width, height, x, y) each: the layout most
tests calibrate on, monitor 1 on the right."""

CORE_POINTER = "Virtual core XTEST pointer"
"""The device that the presses of XSession.press come from, by default."""

WINDOW_BACKGROUND = (246, 245, 244)
"""The default theme's window background: a calibrator window shows it at
its corners once it is laid out at its full size."""

PROPERTY = "libinput Calibration Matrix"
IDENTITY = "1 0 0 0 1 0 0 0 1".split()



class Monitor(collections.namedtuple("Monitor", "width height x y")):
    """A monitor's geometry in desktop pixels."""

    def corners(self):
        """Its four corner pixels: top left, top right, bottom left, bottom
        right."""
        right, bottom = self.x + self.width - 1, self.y + self.height - 1
        return [(self.x, self.y), (right, self.y), (self.x, bottom), (right, bottom)]


Window = collections.namedtuple("Window", "id pid viewable x y width height")
Device = collections.namedtuple("Device", "name id use")

XORG_CONF = """\
Section "ServerFlags"
  Option "AutoAddDevices" "{hotplug}"
  Option "AutoEnableDevices" "{hotplug}"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam {video_ram}
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
  EndSubSection
EndSection
"""


# A device of X.Org's test input driver, which a client drives through the
# socket.
INPUTTEST_SECTION = """\
Section "InputDevice"
  Identifier "{name}"
  Driver "inputtest"
  Option "SocketPath" "{socket}"
  Option "DeviceType" "{type}"
  Option "AutoServerLayout" "on"
EndSection
"""


# openbox without mouse bindings. Its default bindings grab button presses on
# client windows (to focus and raise on click) in synchronous mode: each
# press freezes its master pointer until openbox replays it, and openbox
# replays for the core pointer only. With several master pointers clicking
# in quick succession, presses then reach the client out of order, or twice.
OPENBOX_NO_MOUSE = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <screenEdgeWarpTime>0</screenEdgeWarpTime>
  </mouse>
</openbox_config>
"""


class HarnessTimeout(AssertionError):
    """A wait that ended without what it awaited: timed out, or given up
    because what it watched has ended."""


def wait_until(condition, what, timeout=REACTION, watch=()):
    """Calls condition() until it returns a true value and returns that
    value. condition may instead return (False, description of what it saw)
    to have the description in the failure message.

    watch is an App or XSession, or a sequence of them, whose end means that
    the condition can no longer come to hold: the wait gives up as soon as
    one has ended and the condition, looked at once more after that, still
    fails."""
    watched = watch if isinstance(watch, (list, tuple)) else (watch,)
    deadline = time.monotonic() + timeout
    while True:
        # Looked at before the condition, so that its last look comes after the end.
        ended = next((end for end in (w.ended() for w in watched) if end is not None), None)
        result = condition()
        seen = None
        if isinstance(result, tuple) and len(result) == 2 and result[0] is False:
            seen = result[1]
        elif result:
            return result
        last_seen = "; last seen: %s" % (seen,) if seen is not None else ""
        if ended is not None:
            raise HarnessTimeout("gave up waiting for %s%s; %s" % (what, last_seen, ended))
        if time.monotonic() > deadline:
            raise HarnessTimeout("timed out after %gs waiting for %s%s" % (timeout, what, last_seen))
        time.sleep(POLL)


def connected_socket(path, what, timeout=TIMEOUT):
    """A Unix stream socket connected to path, waiting until something
    listens there (what names it); its operations time out after timeout
    seconds."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(timeout)

    def connected():
        try:
            sock.connect(path)
            return True
        except (FileNotFoundError, ConnectionRefusedError) as error:
            return False, error

    try:
        wait_until(connected, what, timeout)
    except BaseException:
        sock.close()
        raise
    return sock


def as_xinput_shows(numbers):
    """The nine numbers as `xinput list-props` prints a 32-bit float
    property."""
    return ["%f" % struct.unpack("f", struct.pack("f", float(n)))[0] for n in numbers]


def mode_line(width, height):
    """A mode of exactly width x height pixels at about 60 Hz: small fixed
    blanking, unlike cvt, which rounds the width to a multiple of 8."""
    htotal, vtotal = width + 64, height + 8
    clock_mhz = htotal * vtotal * 60 / 1e6
    return [
        "%.3f" % clock_mhz,
        str(width), str(width + 16), str(width + 32), str(htotal),
        str(height), str(height + 2), str(height + 4), str(vtotal),
    ]


def _tool(name):
    path = os.environ.get(name)
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("%s must name the built program (CTest sets it)" % name)
    return path


class App:
    """A program started in a session, its standard output and error read
    line by line in background threads.

    stdout is where the program's standard output goes: by default a pipe
    that the App reads; anything else that subprocess accepts (a file, a
    descriptor, DEVNULL) is passed on as it is and not read. stderr
    likewise."""

    def __init__(self, args, env, cwd=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
        self.args = list(args)
        self._lock = threading.Condition(threading.RLock())
        self._stdout = []
        self._stdout_raw = []
        self._stderr = []
        self.process = subprocess.Popen(
            orphan_guard() + self.args,
            env=env, cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
            start_new_session=True,
        )
        self.pid = self.process.pid
        streams = []
        if stderr is subprocess.PIPE:
            streams.append((self.process.stderr, self._stderr, []))
        if stdout is subprocess.PIPE:
            streams.append((self.process.stdout, self._stdout, self._stdout_raw))
        self._open_streams = len(streams)
        for stream, lines, raw_lines in streams:
            threading.Thread(target=self._read, args=(stream, lines, raw_lines), daemon=True).start()

    def _read(self, stream, lines, raw_lines):
        for raw in stream:
            with self._lock:
                lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                raw_lines.append(raw[:-1] if raw.endswith(b"\n") else raw)
                self._lock.notify_all()
        stream.close()
        with self._lock:
            self._open_streams -= 1
            self._lock.notify_all()

    @property
    def stdout_lines(self):
        with self._lock:
            return list(self._stdout)

    @property
    def stderr_lines(self):
        with self._lock:
            return list(self._stderr)

    def describe(self):
        return "%s (pid %d, status %s)\n--- stdout:\n%s\n--- stderr:\n%s" % (
            " ".join(self.args), self.pid, self.process.poll(),
            "\n".join(self.stdout_lines), "\n".join(self.stderr_lines))

    def ended(self):
        """None while the program runs; once it has ended, a description of
        it with all its output (read to the end, unless a child of it still
        holds its streams)."""
        if self.process.poll() is None:
            return None
        with self._lock:
            self._lock.wait_for(lambda: self._open_streams == 0, 1.0)
        return "the program ended\n" + self.describe()

    def wait_for_stdout_lines(self, count, timeout=REACTION, raw=False):
        """Waits until the program has written at least count lines to
        standard output and returns the first count of them, as text or,
        with raw, as the bytes written (without the newline). Fails early
        when the program ends with fewer."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self._stdout) < count:
                remaining = deadline - time.monotonic()
                if self._open_streams == 0 or remaining <= 0:
                    raise HarnessTimeout(
                        "%s waiting for %d lines of standard output from %s"
                        % ("timed out after %gs" % timeout if remaining <= 0 else "gave up",
                           count, self.describe()))
                self._lock.wait(min(remaining, 1.0))
            return (self._stdout_raw if raw else self._stdout)[:count]

    def wait(self, timeout=REACTION):
        """Waits for the program to end; returns its exit status (negative:
        killed by that signal), once all its output has been read."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessTimeout("timed out after %gs waiting for %s to end\n%s"
                                 % (timeout, self.args[0], self.describe())) from None
        with self._lock:
            self._lock.wait_for(lambda: self._open_streams == 0, timeout)
        return status

    def stop(self):
        _stop_group(self.process)


def orphan_guard():
    """Children die with the test when it is killed outright (a CTest
    time-out), so that no server outlives its test."""
    setpriv = shutil.which("setpriv")
    return [setpriv, "--pdeathsig", "KILL", "--"] if setpriv else []


def _stop_group(process, grace=10.0):
    """Ends a child's whole process group: SIGTERM, then SIGKILL after the
    grace period."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
        except ProcessLookupError:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


class Screenshot:
    """The whole desktop as 8-bit RGB."""

    def __init__(self, ppm):
        match = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not match or match.group(3) != b"255":
            raise ValueError("not an 8-bit binary PPM image")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.data = ppm[match.end():]
        self.ppm = ppm
        if len(self.data) < self.width * self.height * 3:
            raise ValueError("truncated PPM image")

    def pixel(self, x, y):
        """(r, g, b), each 0 to 255, of desktop pixel (x, y)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def save(self, path):
        with open(path, "wb") as out:
            out.write(self.ppm)


class XSession:
    """A private X.Org server (dummy driver) with the given monitors, each
    (width, height, x, y) in desktop pixels, in output order, and openbox as
    its window manager. Use as a context manager.

    With mouse_bindings=False openbox binds nothing to the mouse, so that
    fast presses of several master pointers arrive exactly as sent (see
    OPENBOX_NO_MOUSE).

    input_devices adds devices of X.Org's inputtest driver, each
    (name, type), type being one of its DeviceType options such as "Touch",
    "PointerAbsolute" or "Keyboard"; input_socket(name) is where a client
    drives it (see inputtest.py).

    With window_manager=False no window manager runs, as in a bare xinit
    session.

    root, (width, height), makes the X screen (the root window) that size
    instead of just holding the monitors, as xrandr leaves it after monitors
    have moved.

    The dummy server has no libinput devices. Unless calibration_property is
    False, every slave pointer gets an identity "libinput Calibration
    Matrix" before the calibrator starts, and so does the pointer of every
    master created, as the X.Org libinput driver gives its devices: the
    calibrator then finds the property that its commands set.

    server changes how the server runs (see real_libinput.py): an object
    with hotplug (whether the server adds input devices itself, as a
    desktop's server does; without it, it has only those of input_devices),
    config (text added to its configuration) and command(args, directory)
    (the command line that runs the server's args; directory is the
    session's own, removed at its end)."""

    def __init__(self, monitors, mouse_bindings=True, input_devices=(), window_manager=True, root=None,
                 calibration_property=True, server=None):
        self.mouse_bindings = mouse_bindings
        self.window_manager = window_manager
        self.input_devices = list(input_devices)
        self.server = server
        self.monitors = [Monitor(*m) for m in monitors]
        self.root = tuple(root) if root else None
        self.calibration_property = calibration_property
        if not self.monitors:
            raise ValueError("a session needs at least one monitor")
        if min(m.x for m in self.monitors) != 0 or min(m.y for m in self.monitors) != 0:
            # xrandr moves every layout so that it starts at the origin.
            raise ValueError("the monitors must reach x = 0 and y = 0: %s" % self.monitors)
        self.display = None
        self.apps = []
        self._xorg = None
        self._wm = None
        self._dir = None
        self._xpress = _tool("XPRESS")

    # Set-up and tear-down.

    def __enter__(self):
        self._dir = tempfile.mkdtemp(prefix="ostrevan-e2e-")
        try:
            self._start_xorg()
            self._set_layout()
            if self.window_manager:
                self._start_wm()
        except BaseException:
            self._tear_down()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            for app in self.apps:
                sys.stderr.write("\n=== %s\n" % app.describe())
        self._tear_down()
        return False

    def _tear_down(self):
        for app in self.apps:
            app.stop()
        for process in (self._wm, self._xorg):
            if process is not None:
                _stop_group(process)
        self._remove_stale_display_files()
        shutil.rmtree(self._dir, ignore_errors=True)

    def _remove_stale_display_files(self):
        """A server that was killed (or that a test killed) leaves its lock
        and socket behind; they go, unless another server has taken the
        display number over since."""
        if self.display is None:
            return
        number = self.display[1:]
        lock, listening = "/tmp/.X%s-lock" % number, "/tmp/.X11-unix/X%s" % number
        try:
            with open(lock) as held:
                holder = int(held.read().strip())
        except (OSError, ValueError):
            holder = None
        if holder is not None and holder != self._xorg.pid:
            return
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(listening)
            return  # a server answers there
        except OSError:
            pass
        finally:
            probe.close()
        for path in (lock, listening):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass

    def _path(self, name):
        return os.path.join(self._dir, name)

    def _start_xorg(self):
        # Room for the desktop, and for the dummy driver's initial mode.
        width = max(-(-self._desktop_size()[0] // 8) * 8, 1024)
        height = max(self._desktop_size()[1], 768)
        hotplug = self.server is not None and self.server.hotplug
        with open(self._path("xorg.conf"), "w") as conf:
            conf.write(XORG_CONF.format(width=width, height=height, hotplug="true" if hotplug else "false",
                                        video_ram=width * height * 4 // 1024 + 1024))
            for index, (name, kind) in enumerate(self.input_devices):
                conf.write(INPUTTEST_SECTION.format(name=name, type=kind,
                                                    socket=self._path("input%d.sock" % index)))
            if self.server is not None:
                conf.write(self.server.config)
        os.mkdir(self._path("xorg.conf.d"))
        # -displayfd: the server picks a free display number itself (safe
        # when several sessions start at once) and writes it when ready.
        ready_read, ready_write = os.pipe()
        try:
            args = [XORG, "-displayfd", str(ready_write), "-noreset", "-nolisten", "tcp",
                    "-config", self._path("xorg.conf"), "-configdir", self._path("xorg.conf.d"),
                    "-logfile", self._path("xorg.log")]
            if self.server is not None:
                args = self.server.command(args, self._dir)
            with open(self._path("xorg.err"), "wb") as errors:
                self._xorg = subprocess.Popen(
                    orphan_guard() + args,
                    pass_fds=(ready_write,), stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
            os.close(ready_write)
            ready_write = None
            number = b""
            deadline = time.monotonic() + TIMEOUT
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                readable = select.select([ready_read], [], [], max(remaining, 0))[0]
                chunk = os.read(ready_read, 16) if readable else None
                if not chunk:
                    raise RuntimeError("X.Org did not start (%s)\n%s" % (
                        "time-out" if chunk is None else "exited", self._xorg_log_tail()))
                number += chunk
        finally:
            os.close(ready_read)
            if ready_write is not None:
                os.close(ready_write)
        self.display = ":" + number.decode().strip()

    def ended(self):
        """None while the X server runs; once it has ended, a description of
        it with the end of its log."""
        if self._xorg is None or self._xorg.poll() is None:
            return None
        return "the X server ended with status %d\n%s" % (self._xorg.returncode, self._xorg_log_tail())

    def input_socket(self, name):
        """The socket of the inputtest device called name."""
        names = [n for n, _ in self.input_devices]
        return self._path("input%d.sock" % names.index(name))

    def _desktop_size(self):
        """Width and height of the frame buffer: the root's size when given,
        else up to the far edges of the monitors."""
        return self.root or (max(m.x + m.width for m in self.monitors),
                             max(m.y + m.height for m in self.monitors))

    def _xorg_log_tail(self):
        text = ""
        for name in ("xorg.err", "xorg.log"):
            try:
                with open(self._path(name), errors="replace") as log:
                    text += "".join(log.readlines()[-15:])
            except FileNotFoundError:
                pass
        return text

    def _set_layout(self):
        modes = {}
        for m in self.monitors:
            name = "e2e_%dx%d" % (m.width, m.height)
            if name not in modes:
                self.run(["xrandr", "--newmode", name] + mode_line(m.width, m.height))
                modes[name] = True
        layout = ["xrandr", "--fb", "%dx%d" % self._desktop_size()]
        for index, m in enumerate(self.monitors):
            output, mode = "DUMMY%d" % index, "e2e_%dx%d" % (m.width, m.height)
            self.run(["xrandr", "--addmode", output, mode])
            layout += ["--output", output, "--mode", mode, "--pos", "%dx%d" % (m.x, m.y)]
        self.run(layout)
        # The server refreshes its monitor list, which GDK reads, only on a
        # full query.
        self.run(["xrandr", "-q"])
        listed = re.findall(r"^\s*\d+: \S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)",
                            self.run(["xrandr", "--listmonitors"]).stdout, re.M)
        if [Monitor(*map(int, fields)) for fields in listed] != self.monitors:
            raise RuntimeError("monitor layout is %s, not %s" % (listed, self.monitors))

    def _start_wm(self):
        args = ["openbox", "--sm-disable"]
        if not self.mouse_bindings:
            with open(self._path("openbox.xml"), "w") as config:
                config.write(OPENBOX_NO_MOUSE)
            args += ["--config-file", self._path("openbox.xml")]
        with open(self._path("openbox.err"), "wb") as errors:
            self._wm = subprocess.Popen(
                orphan_guard() + args, env=self.env(),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                start_new_session=True)

        # Without a window manager, GTK ignores full screen; openbox redirects
        # the root's map requests before it announces itself here.
        def announced():
            if self._wm.poll() is not None:
                raise RuntimeError("openbox exited with status %d" % self._wm.returncode)
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
            return "window id #" in out

        wait_until(announced, "openbox to announce itself", TIMEOUT, watch=self)

    def env(self, extra=None):
        """The environment of a client of this session."""
        env = dict(os.environ)
        # Nothing from the caller's desktop: no other display, bus, theme or
        # scale.
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
                     "GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE"):
            env.pop(name, None)
        home = self._path("home")
        env.update({
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
        })
        env.update(extra or {})
        return env

    # Programs.

    def run(self, args, check=True, text=True, input=None, cwd=None, env=None):
        """Runs a command-line client to its end; returns the
        CompletedProcess with text stdout and stderr (bytes unless text).
        Arguments may be bytes; input, if given, is its standard input; env
        adds to the session's client environment."""
        done = subprocess.run(args, env=self.env(env), input=input,
                              stdin=subprocess.DEVNULL if input is None else None,
                              capture_output=True, text=text, timeout=TIMEOUT, cwd=cwd)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed with status %d: %s"
                               % (" ".join(map(str, args)), done.returncode, done.stderr.strip()))
        return done

    def start(self, args, env=None, cwd=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
        """Starts a program on this display; returns its App. env adds to or
        overrides the session's client environment; stdout and stderr as for
        App."""
        app = App(args, self.env(env), cwd, stdout, stderr)
        self.apps.append(app)
        return app

    def start_calibrator(self, args=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=None):
        """Starts the calibrator (args: the whole command line, by default
        the program alone; env as for start) and waits until every monitor
        shows its window, painted to its far corners, so that presses reach
        the program; returns its App and its windows in monitor order."""
        if self.calibration_property:
            for device in self.devices():
                if device.use == "slave  pointer" and self.matrix(device.id) is None:
                    self.set_matrix(device.id, IDENTITY)
        app = self.start(args or [os.environ["OSTREVAN"]], stdout=stdout, stderr=stderr, env=env)
        windows = self.wait_for_windows(app)
        self.wait_for_pixels({xy: WINDOW_BACKGROUND for m in self.monitors for xy in m.corners()}, app)
        return app, windows

    # Windows.

    def windows(self, pid=None, display=None):
        """The top-level client windows (optionally only those whose
        _NET_WM_PID is pid), as Window records with desktop geometry; of
        another X server (display) when given, such as a nested one."""
        found = []
        env = {"DISPLAY": display} if display else None
        for line in self.run([self._xpress, "windows"], env=env).stdout.splitlines():
            wid, wpid, viewable, x, y, width, height = line.split()
            window = Window(int(wid, 16), int(wpid), viewable == "1",
                            int(x), int(y), int(width), int(height))
            if pid is None or window.pid == pid:
                found.append(window)
        return found

    def wait_for_windows(self, app, geometries=None, timeout=TIMEOUT):
        """Waits until app has a viewable window at each of geometries, each
        (width, height, x, y), by default the session's monitors; returns
        those windows in the same order."""
        wanted = [Monitor(*g) for g in (geometries or self.monitors)]

        def matched():
            mine = [w for w in self.windows(app.pid) if w.viewable]
            result = []
            for g in wanted:
                at = [w for w in mine if (w.width, w.height, w.x, w.y) == g]
                if not at:
                    return False, mine
                result.append(at[0])
            return result

        return wait_until(matched, "windows at %s" % wanted, timeout, watch=(self, app))

    def close(self, window, display=None):
        """Asks the window's client to close it, as a window manager's close
        button does (WM_DELETE_WINDOW). window is a Window or its id, on
        another X server (display) when given."""
        self.run([self._xpress, "close", str(getattr(window, "id", window))],
                 env={"DISPLAY": display} if display else None)

    # Input.

    def press(self, x, y, master=None):
        """Clicks button 1 at desktop pixel (x, y), through the given master
        pointer's XTEST device (by default the core pointer's)."""
        args = [self._xpress, "press", str(x), str(y)]
        if master is not None:
            args += ["--master", str(master)]
        self.run(args)

    def press_all(self, touches, master=None):
        """Clicks at each (x, y) in turn, desktop pixels (whole ones: the
        fraction is dropped), as press does."""
        for x, y in touches:
            self.press(int(x), int(y), master=master)

    def set_matrix(self, device, numbers):
        """Sets the device's libinput calibration matrix property to the nine
        numbers (texts), creating it the first time: the dummy server has no
        libinput devices."""
        self.run(["xinput", "set-prop", "--type=float", "--format=32", str(device), PROPERTY] + list(numbers))

    def matrix(self, device, name=PROPERTY):
        """The device's libinput calibration matrix (or the float property
        called name) as xinput lists it (nine texts), or None when it has
        none."""
        shown = self.run(["xinput", "list-props", str(device)], text=False).stdout
        for line in shown.splitlines():
            if line.strip().startswith(name.encode() + b" ("):
                return line.split(b":\t", 1)[1].decode().split(", ")
        return None

    def paste_into_bash(self, command):
        """Runs the command text in bash, as a paste into a terminal would;
        returns the CompletedProcess, whatever its status."""
        return self.run(["bash", "--norc", "--noprofile"], check=False, input=command)

    def devices(self):
        """The input devices, as Device(name, id, use), use being for
        example "master pointer" or "slave  pointer"."""
        found = []
        for line in self.run(["xinput", "list"]).stdout.splitlines():
            match = re.match(r"^[^\w]*(.+?)\s+id=(\d+)\s+\[(.+?)\s+\(\d+\)\]", line)
            if match:
                found.append(Device(match.group(1), int(match.group(2)), match.group(3)))
        return found

    def raw_devices(self):
        """Every input device as (id, use, name bytes), use being the
        XInput 2 use number (1 master pointer ... 5 floating slave). Unlike
        devices(), right for any name: newlines, any bytes."""
        found = []
        for line in self.run([self._xpress, "devices"]).stdout.splitlines():
            did, use, name = line.split()
            found.append((int(did), int(use), b"" if name == "-" else bytes.fromhex(name)))
        return found

    def device_id(self, name):
        """The id of the one device called name."""
        ids = [d.id for d in self.devices() if d.name == name]
        if len(ids) != 1:
            raise LookupError("%d devices called %r" % (len(ids), name))
        return ids[0]

    def create_master(self, name):
        """Adds a master pointer (and keyboard) called name, text or bytes;
        returns (master pointer id, id of its slave "<name> XTEST
        pointer")."""
        raw = name.encode() if isinstance(name, str) else name
        self.run(["xinput", "create-master", raw])

        def created():
            ids = {n: d for d, _, n in self.raw_devices()}
            pair = ids.get(raw + b" pointer"), ids.get(raw + b" XTEST pointer")
            return pair if None not in pair else (False, sorted(n[:60] for n in ids))

        pair = wait_until(created, "master pointer %r" % name[:60], watch=self)
        if self.calibration_property:
            self.set_matrix(pair[1], IDENTITY)
        return pair

    def kill_server(self, sig=signal.SIGKILL):
        """Sends the X server a signal, as a crash or a shutdown would; the
        session's programs lose their display."""
        os.kill(self._xorg.pid, sig)

    # Output.

    def screenshot(self):
        """The whole desktop as it is now."""
        done = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError("import failed: %s" % done.stderr.decode(errors="replace"))
        return Screenshot(done.stdout)

    def wait_for_pixels(self, expected, app, timeout=TIMEOUT):
        """Waits until every desktop pixel (x, y) shows its colour, expected
        being a mapping {(x, y): (r, g, b)}, as app's windows paint them;
        returns that screenshot.

        A window that is viewable at its full size may not have laid out its
        widgets at that size yet, and a press there can then miss them; wait
        until it shows its content at its far corners before pressing."""
        def shown():
            shot = self.screenshot()
            seen = {xy: shot.pixel(*xy) for xy in expected}
            return shot if seen == dict(expected) else (False, seen)

        return wait_until(shown, "colours %s" % dict(expected), timeout, watch=(self, app))


class SessionTestCase(unittest.TestCase):
    """A test case on private X servers, each stopped when the test ends."""

    def session(self, layout=SIDE_BY_SIDE, **options):
        """Starts an XSession with the layout and options, which lasts until
        the test ends. Unless told otherwise, openbox binds nothing to the
        mouse, so that presses of several master pointers arrive exactly as
        sent."""
        options.setdefault("mouse_bindings", False)
        x = XSession(layout, **options).__enter__()
        self.addCleanup(x.__exit__, None, None, None)
        return x


def main():
    """Runs the unittest cases of the calling test file. With --list it
    prints their ids instead, one a line, for CTest to register each on its
    own."""
    if sys.argv[1:] == ["--list"]:
        suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])

        def ids(tests):
            for test in tests:
                if isinstance(test, unittest.TestSuite):
                    yield from ids(test)
                else:
                    yield test.id().split(".", 1)[1]

        print("\n".join(ids(suite)))
        return
    unittest.main(module="__main__", verbosity=2)
