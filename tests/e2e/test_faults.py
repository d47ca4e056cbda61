"""Faults the calibrator must live through: touches at the edge of what the
fit can take, a standard output that cannot be written or that nobody reads,
and an X server that goes away under it."""

import errno
import fcntl
import os
import random
import re
import select
import signal
import subprocess
import termios
import threading
import time
import tty
import unittest

import reference
import screen_check
import xharness
from screen_check import PENDING, RESULT
from xharness import CORE_POINTER, SIDE_BY_SIDE, XSession, wait_until

CALIBRATION_MONITOR = SIDE_BY_SIDE[1]

# Touches are whole desktop pixels, so no set can reach inf or nan: a pivot
# that rounding leaves instead of zero is still some 1e-13 of the
# coordinates, and the elements stay below about 1e20. These sets go as far
# as presses can.
EDGE_SETS = [
    # (what, the five touches, its accuracy line or None when it cannot be solved)
    ("three touches a pixel off one line",
     [(2160, 135), (3600, 135), (2880, 136), (2160, 945), (2880, 540)],
     "# Accuracy: 109924.12511478236"),
    ("three touches on one line, rounding leaves a tiny pivot",
     [(2571, 832), (2432, 787), (2988, 967), (2160, 945), (2880, 540)],
     "# Accuracy: 1.0026501734030414e+18"),
    ("all four corner touches on one line",
     [(3558, 505), (3742, 531), (3466, 492), (3834, 544), (2880, 540)],
     "# Accuracy: 3.5413654079657436e+18"),
    # Three touches exactly on one line: the touch matrix meets an exact zero
    # pivot in the order given, and rounding leaves a tiny one in others; of
    # those, the order whose fit misses its touches least is taken.
    ("three touches exactly on one line in the second triple",
     [(2952, 875), (3032, 601), (3152, 190), (2992, 738), (2880, 540)],
     "# Accuracy: 2.301379900451805e+17"),
    ("three touches exactly on one line in the last triple",
     [(2307, 1043), (2124, 458), (2063, 263), (2246, 848), (2880, 540)],
     "# Accuracy: 1.1026036604548054e+18"),
    ("three touches on the desktop's left edge (on monitor 0), a zero first pivot in every order",
     [(0, 100), (0, 300), (0, 500), (2160, 945), (2880, 540)], None),
]

BROKEN_OUTPUTS = [
    # (what, redirection of the program's descriptors or None for a pipe into
    #  `head -n 1`, errno of the failing write or None when nothing can report it)
    ("a pipe whose reader has gone (| head -n 1)", None, errno.EPIPE),
    ("a full device (>/dev/full)", ">/dev/full", errno.ENOSPC),
    ("a closed standard output (>&-)", ">&-", errno.EBADF),
    ("closed standard output and error (>&- 2>&-)", ">&- 2>&-", None),
]

# How the X server goes away, and how long the program may take to notice.
SERVER_ENDS = [("killed (SIGKILL)", signal.SIGKILL), ("shut down (SIGTERM)", signal.SIGTERM)]
GONE_WITHIN = 10.0
# A close request takes the windows down in milliseconds; a program stuck
# writing fails in this many seconds.
STUCK_WITHIN = 10.0
END_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
# The server killed this many times, each after a random 0 to 40 ms of the
# program's start-up (OSTREVAN_START_KILLS runs more by hand).
START_KILLS = int(os.environ.get("OSTREVAN_START_KILLS", "12"))


def touches_near_targets(offset):
    _, targets = reference.targets(CALIBRATION_MONITOR)
    return [(float(round(tx) + offset), float(round(ty) - offset)) for tx, ty in targets]


class NumbersAtTheEdges(xharness.SessionTestCase):
    def test_edge_sets_are_reported_exactly_and_the_next_set_works(self):
        x = self.session()
        app, windows = x.start_calibrator()
        device = x.device_id(CORE_POINTER)
        lines, errors, results = [], 0, 0
        for what, touches, accuracy in EDGE_SETS + [("an ordinary set", touches_near_targets(3), None)]:
            touches = [(float(tx), float(ty)) for tx, ty in touches]
            x.press_all(touches)
            try:
                block = reference.report_block(SIDE_BY_SIDE, 1, touches, device, CORE_POINTER)[0]
                results += 1
            except reference.ZeroPivot as failure:
                block = failure.printed
                errors += 1
            lines += block
            with self.subTest(what):
                self.assertEqual(app.wait_for_stdout_lines(len(lines))[-len(block):], block)
                if accuracy:
                    self.assertEqual(block[5], accuracy)
                wait_until(lambda: len(self.error_reports(app)) >= errors or (False, app.stderr_lines),
                           "%d error reports" % errors, watch=app)
                reports = self.error_reports(app)
                self.assertEqual(len(reports), errors, reports)
                self.assertTrue(all("float division by zero" in line for line in reports), reports)
        # A header and one line per solved set, all five crosses: it still draws.
        screen_check.wait_for_overlay(x, app, CALIBRATION_MONITOR, [RESULT] * (1 + results), "after the edge sets")
        x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        self.assertEqual(app.stdout_lines, lines)
        self.assertEqual(len(app.stderr_lines), errors, app.stderr_lines)

    @staticmethod
    def error_reports(app):
        return [line for line in app.stderr_lines if line.startswith("ostrevan: ")]


class BrokenStandardOutput(xharness.SessionTestCase):
    def test_the_calibrator_goes_on_and_reports_the_failure_once(self):
        x = self.session()
        device = x.device_id(CORE_POINTER)
        program = os.environ["OSTREVAN"]
        for what, redirection, error in BROKEN_OUTPUTS:
            with self.subTest(what):
                if redirection is None:
                    head = subprocess.Popen(["head", "-n", "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                    self.addCleanup(head.kill)
                    app, windows = x.start_calibrator(stdout=head.stdin)
                    head.stdin.close()  # the program holds the only writing end
                else:
                    app, windows = x.start_calibrator(["sh", "-c", 'exec "$0" ' + redirection, program],
                                              stdout=subprocess.DEVNULL)
                sets = [touches_near_targets(offset) for offset in (2, 4, 6)]
                for n, touches in enumerate(sets):
                    x.press_all(touches)
                    if redirection is None and n == 0:
                        # head takes the first line and goes: the later sets
                        # write into a pipe without a reader.
                        first = reference.report_block(SIDE_BY_SIDE, 1, touches, device, CORE_POINTER)[0][0]
                        self.assertEqual(head.wait(timeout=xharness.REACTION), 0)
                        self.assertEqual(head.stdout.read(), first.encode() + b"\n")
                        head.stdout.close()
                # Every result is kept and shown, the last one too.
                screen_check.wait_for_overlay(x, app, CALIBRATION_MONITOR, [RESULT] * 4, what)
                x.close(windows[0])
                self.assertEqual(app.wait(), 0)
                expected = 0 if error is None else 1
                self.assertEqual(len(app.stderr_lines), expected, app.stderr_lines)
                if error is not None:
                    self.assertIn(os.strerror(error), app.stderr_lines[0])


def read_from(fd, size=None):
    """Reads fd until it has given size bytes, or to its end when size is
    None."""
    data = b""
    while size is None or len(data) < size:
        if not select.select([fd], [], [], xharness.REACTION)[0]:
            raise xharness.HarnessTimeout("timed out after %gs reading standard output; read %d bytes"
                                          % (xharness.REACTION, len(data)))
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        data += chunk
    return data


def wait_for_windows_gone(x, app, what):
    """Waits until no window of the app is viewable. A program that is stuck
    fails this in seconds."""
    def gone():
        try:
            shown = [w for w in x.windows(app.pid) if w.viewable]
        except RuntimeError as error:  # a window went while xpress listed it
            return False, str(error)
        return not shown or (False, shown)

    wait_until(gone, what, timeout=STUCK_WITHIN, watch=app)


def full_pipe(test, size=4096):
    """A pipe shrunk to size bytes, as (read end, write end); the read end
    is closed when the test ends."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    test.assertGreaterEqual(fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, size), size)
    return read_end, write_end


def read_until_closed(controller):
    """Reads a pseudo-terminal's controlling end until the last process that
    holds the terminal has closed it."""
    received = b""
    while True:
        if not select.select([controller], [], [], xharness.TIMEOUT)[0]:
            raise xharness.HarnessTimeout("timed out reading the terminal; read %r" % received[-200:])
        try:
            received += os.read(controller, 65536)
        except OSError as error:  # EIO: nobody holds the terminal any more
            if error.errno != errno.EIO:
                raise
            return received


def read_slowly(fd, chunks):
    """Reads fd to its end, 100 bytes at a time with a pause after each, into
    chunks (a list): a reader that is slow but reads."""
    while select.select([fd], [], [], xharness.TIMEOUT)[0]:
        chunk = os.read(fd, 100)
        if not chunk:
            return
        chunks.append(chunk)
        time.sleep(0.005)


def report_bytes(lines):
    return b"".join(line.encode() + b"\n" for line in lines)


def sets_behind_a_full_pipe(test, x, sets, pipe_size=4096):
    """Starts the calibrator on a pipe of pipe_size bytes that nobody reads
    and completes sets sets of touches; returns the app, its windows, the
    pipe's reading end and the bytes the sets must print. The press handler
    has queued the last line once the screen shows the last result."""
    read_end, write_end = full_pipe(test, pipe_size)
    app, windows = x.start_calibrator(stdout=write_end)
    os.close(write_end)  # the program holds the only writing end
    device = x.device_id(CORE_POINTER)
    expected = []
    for offset in range(1, sets + 1):
        touches = touches_near_targets(offset)
        x.press_all(touches)
        expected += reference.report_block(SIDE_BY_SIDE, 1, touches, device, CORE_POINTER)[0]
    screen_check.wait_for_overlay(x, app, CALIBRATION_MONITOR, [RESULT] * (1 + sets), "%d results" % sets)
    return app, windows, read_end, report_bytes(expected)


class BlockedStandardOutput(xharness.SessionTestCase):
    """A standard output that nobody reads for a while (a pager that waits, a
    terminal stopped with Ctrl-S): a pipe shrunk to 4 KiB, read only later."""

    PIPE_SIZE = 4096
    SETS = 8

    def start_with_a_full_pipe(self):
        """Eight sets behind a full pipe, more than it holds; returns the
        session, the app, its windows, the pipe's reading end and the bytes
        the sets must print."""
        x = self.session()
        app, windows, read_end, printed = sets_behind_a_full_pipe(self, x, self.SETS, self.PIPE_SIZE)
        self.assertGreater(len(printed), 1.5 * self.PIPE_SIZE)
        return x, app, windows, read_end, printed

    def test_the_screen_goes_on_and_every_line_comes_out_in_order_once_read(self):
        x, app, windows, read_end, printed = self.start_with_a_full_pipe()
        touches = touches_near_targets(9)
        x.press_all(touches[:2])
        # A header and eight results; the device's line and its two pending touches.
        screen_check.wait_for_overlay(x, app, CALIBRATION_MONITOR, [RESULT] * (1 + self.SETS) + [PENDING] * 3,
                                      "two pending touches while standard output is full")
        received = read_from(read_end, len(printed))
        x.press_all(touches[2:])
        last = b"".join(line.encode() + b"\n" for line in reference.report_block(
            SIDE_BY_SIDE, 1, touches, x.device_id(CORE_POINTER), CORE_POINTER)[0])
        received += read_from(read_end, len(printed) + len(last) - len(received))
        x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        received += read_from(read_end)
        self.assertEqual(received, printed + last)
        self.assertEqual(app.stderr_lines, [])

    def test_a_close_request_takes_every_window_down_and_the_waiting_lines_still_come_out(self):
        x, app, windows, read_end, printed = self.start_with_a_full_pipe()
        x.close(windows[0])
        wait_for_windows_gone(x, app, "both windows gone while standard output is full")
        received = read_from(read_end)
        self.assertEqual(app.wait(), 0)
        self.assertEqual(received, printed)
        self.assertEqual(app.stderr_lines, [])


class ToolkitMessages(xharness.SessionTestCase):
    def test_a_gtk_warning_is_one_line_after_the_program_name(self):
        # A settings file GTK cannot read makes it warn as it starts.
        x = self.session()
        settings = os.path.join(x.env()["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.ini"), "w") as ini:
            ini.write("this is no key file\n")
        app, windows = x.start_calibrator()
        x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        self.assertTrue(app.stderr_lines, app.describe())
        for line in app.stderr_lines:
            self.assertRegex(line, r"^ostrevan: \S.*WARNING", app.describe())


class BlockedStandardError(xharness.SessionTestCase):
    """Error reports while standard error cannot be written: the windows go
    on and close as ever, and the reports come out once it is read."""

    def test_an_unread_pipe(self):
        # One monitor: no calibration monitor, and each press is an error.
        x = self.session([(1920, 1080, 0, 0)])
        read_end, write_end = full_pipe(self)
        os.write(write_end, b"x" * 4096)  # full before the program starts
        app, windows = x.start_calibrator(stderr=write_end)
        os.close(write_end)
        x.press(500, 500)
        x.press(600, 600)
        x.close(windows[0])
        wait_for_windows_gone(x, app, "the window gone while standard error is full")
        received = read_from(read_end)
        self.assertEqual(app.wait(), 0)
        errors = received[4096:].decode().splitlines()
        self.assertEqual(len(errors), 2, errors)
        self.assertTrue(all(line.startswith("ostrevan: ") for line in errors), errors)

    def test_a_terminal_stopped_with_ctrl_s_gets_every_line_in_order(self):
        # Standard output and error on one terminal, as in any shell.
        x = self.session()
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        tty.setraw(terminal)  # no newline translation
        app, windows = x.start_calibrator(stdout=terminal, stderr=terminal)
        termios.tcflow(terminal, termios.TCOOFF)  # what Ctrl-S does
        device = x.device_id(CORE_POINTER)
        good = touches_near_targets(2)
        failing = [(0.0, 100.0), (0.0, 300.0), (0.0, 500.0), (2160.0, 945.0), (2880.0, 540.0)]
        # The failing set's error on standard error comes between two sets' lines on standard output.
        x.press_all(failing + good)
        x.close(windows[0])
        wait_for_windows_gone(x, app, "the windows gone while the terminal is stopped")
        termios.tcflow(terminal, termios.TCOON)
        os.close(terminal)
        received = read_until_closed(controller)
        self.assertEqual(app.wait(), 0)
        with self.assertRaises(reference.ZeroPivot) as failure:
            reference.report_block(SIDE_BY_SIDE, 1, failing, device, CORE_POINTER)
        printed = failure.exception.printed
        second = reference.report_block(SIDE_BY_SIDE, 1, good, device, CORE_POINTER)[0]
        lines = received.decode().splitlines()
        self.assertEqual(len(lines), len(printed) + 1 + len(second), lines)
        self.assertEqual(lines[:len(printed)], printed)
        self.assertIn("float division by zero", lines[len(printed)])
        self.assertEqual(lines[len(printed) + 1:], second)


class EndSignals(xharness.SessionTestCase):
    """SIGTERM, SIGINT and SIGHUP with ten sets waiting behind a 4 KiB pipe:
    the windows go at once and every line still comes out; a second signal
    ends the program at once and says how many lines it did not write."""

    SETS = 10

    def start_with_waiting_lines(self, x):
        app, _, read_end, printed = sets_behind_a_full_pipe(self, x, self.SETS)
        return app, read_end, printed

    def test_a_blocked_and_a_slow_reader_get_every_line(self):
        x = self.session()
        for sig in END_SIGNALS:
            for reader in ("blocked", "slow"):
                with self.subTest(signal=sig.name, reader=reader):
                    app, read_end, printed = self.start_with_waiting_lines(x)
                    chunks = []
                    slow = threading.Thread(target=read_slowly, args=(read_end, chunks))
                    if reader == "slow":
                        slow.start()
                    app.process.send_signal(sig)
                    wait_for_windows_gone(x, app, "the windows gone after %s" % sig.name)
                    if reader == "slow":
                        slow.join()
                    received = b"".join(chunks) + read_from(read_end)
                    self.assertEqual(app.wait(), 0, app.describe())
                    self.assertEqual(len(received), len(printed))
                    self.assertEqual(received, printed)
                    self.assertEqual(app.stderr_lines, [])

    def test_a_second_signal_ends_at_once_and_says_what_was_lost(self):
        x = self.session()
        for sig in END_SIGNALS:
            with self.subTest(signal=sig.name):
                app, read_end, printed = self.start_with_waiting_lines(x)
                app.process.send_signal(sig)
                wait_for_windows_gone(x, app, "the windows gone after %s" % sig.name)
                app.process.send_signal(sig)
                self.assertEqual(app.wait(timeout=STUCK_WITHIN), -sig, app.describe())
                received = read_from(read_end)
                self.assertTrue(printed.startswith(received))
                written = received.count(b"\n")
                lost = printed.count(b"\n") - written
                self.assertGreater(lost, 0)
                self.assertEqual(len(app.stderr_lines), 1, app.stderr_lines)
                self.assertRegex(app.stderr_lines[0], r"^ostrevan: .*: %d report lines were not written$" % lost)


class ServerGone(unittest.TestCase):
    def test_the_calibrator_ends_with_a_message(self):
        for what, sig in SERVER_ENDS:
            with self.subTest(what), XSession(SIDE_BY_SIDE, mouse_bindings=False) as x:
                app, _ = x.start_calibrator()
                touches = touches_near_targets(1)
                x.press_all(touches + touches[:2])
                app.wait_for_stdout_lines(11)
                x.kill_server(sig)
                # Ends by itself, neither hanging nor killed by a signal.
                status = app.wait(timeout=GONE_WITHIN)
                self.assertGreater(status, 0, app.describe())
                display = re.compile(r"(?<!\d)%s(?!\d)" % re.escape(x.display))
                messages = [line for line in app.stderr_lines if "ostrevan" in line and display.search(line)]
                self.assertTrue(messages, "no message naming the program and the display %s on standard error:\n%s"
                                % (x.display, app.describe()))
                self.assertFalse([line for line in app.stderr_lines if "Sanitizer" in line or "runtime error" in line],
                                 app.describe())

    def test_the_report_waiting_behind_a_full_pipe_still_comes_out(self):
        with XSession(SIDE_BY_SIDE, mouse_bindings=False) as x:
            app, _, read_end, printed = sets_behind_a_full_pipe(self, x, 8)
            x.kill_server(signal.SIGKILL)
            # Read only once the program knows: it must wait for the reader.
            wait_until(lambda: app.stderr_lines or (False, app.describe()), "the lost server's message")
            received = read_from(read_end)
            self.assertEqual(app.wait(timeout=GONE_WITHIN), 1, app.describe())
            self.assertEqual(received, printed)
            self.assertEqual(len(app.stderr_lines), 1, app.stderr_lines)
            self.assertIn(x.display, app.stderr_lines[0])

    def test_a_server_killed_during_start_up_ends_the_program_with_a_message(self):
        # GTK's start-up, before the program's own X error handling exists,
        # is where the server's end used to crash it.
        outcomes = []
        for run in range(START_KILLS):
            with XSession(SIDE_BY_SIDE, mouse_bindings=False, window_manager=False) as x:
                app = x.start([os.environ["OSTREVAN"]])
                time.sleep(random.uniform(0, 0.040))
                x.kill_server(signal.SIGKILL)
                status = app.wait(timeout=GONE_WITHIN)
                messages = [line for line in app.stderr_lines if line.startswith("ostrevan: ") and x.display in line]
                outcomes.append((status, len(messages)))
                with self.subTest(run=run):
                    self.assertEqual((status, len(messages)), (1, 1), app.describe())
        print("start-up kills: (status, messages) %s" % sorted(outcomes))


if __name__ == "__main__":
    xharness.main()
