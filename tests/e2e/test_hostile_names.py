"""Hostile device names through the whole pipeline: a master pointer of each
name presses the five targets, and the by-name xinput command that the
calibrator prints is run verbatim, with the real xinput, in sh, bash, an
interactive bash with history expansion, and zsh. It must set the
calibration matrix of exactly that device and run nothing else, and the
calibration monitor must go on showing its crosses and every device's
lines."""

import os
import shutil
import subprocess
import tempfile
import unittest

import reference
import screen_check
import xharness
from screen_check import PENDING, RESULT
from xharness import IDENTITY, SIDE_BY_SIDE, as_xinput_shows

# X keeps a name of any length, but XInput 2 sends device names with a
# 16-bit length: the longest master name whose "<name> XTEST pointer" still
# arrives whole.
LONGEST_NAME = 65535 - len(b" XTEST pointer")

QUOTING = [
    b'Say "hi"',
    b"back\\slash\\",
    b"$(touch MARKER)",
    b"${HOME} $HOME $$ $1",
    b"`touch MARKER`",
    b"; touch MARKER #",
    b"Pen!X",
    b"!!",
    b"!-1 !echo !$ ^x^y",
    b"it's 'quoted'",
    b"-dash",
    b" ",
    b"%s %d \\011 %n",
    b"*?[a] ~ {a,b} =ls",
]
CONTROL = [
    b"Line\nBreak",
    b"\n",
    b"Tab\tPen",
    b"\x1b[31mred\x1b[0m",
    b"del\x7f bell\x07",
    b"\r\n\x01\x1f",
    b'newline\n"quote',
    b"newline\n!!",
    b"newline\n\xc3\xbc",
    # C1 controls: an 8-bit xterm sets its title from 0x9d ... 0x9c.
    b"title \xc2\x9d0;TITLE\xc2\x9c set",
    b"raw \x9d0;TITLE\x9c bytes",
    b"csi \x9b31m \xc2\x85 \xe2\x80\x9d quote",
]
ENCODINGS = [
    b"Stift \xc3\xbc \xe2\x84\x96 \xf0\x9f\x96\x8a",
    b"bytes \xff\xfe",
    b"lone \x80 continuation",
    b"overlong \xc0\xaf",
    b"C1 \xc2\x9b31m",
    b"\xe2\x80\xae right to left",
    b"x" * 1000,
    b"y" * LONGEST_NAME,
]
NAMES = QUOTING + CONTROL + ENCODINGS

HISTORY = b"set -o history -o histexpand\necho earlier command\n"
SHELLS = [
    # (what, command, what goes before the pasted command)
    ("sh", ["sh"], b""),
    ("bash", ["bash", "--norc", "--noprofile"], b""),
    ("interactive bash with history expansion", ["bash", "--norc", "--noprofile", "-i"], HISTORY),
    ("interactive zsh", ["zsh", "-f", "-i"], b"echo earlier command\n"),
]
# Shells keep no history file, so that their working directory stays empty.
SHELL_ENV = {"HISTFILE": ""}

CALIBRATION_MONITOR = SIDE_BY_SIDE[1]


def run_shell(shell, script, cwd, env):
    """Feeds script to the shell as a paste into a terminal would; returns
    the CompletedProcess with bytes output."""
    return subprocess.run(shell, input=script, cwd=cwd, env=dict(env, **SHELL_ENV), capture_output=True,
                          timeout=xharness.TIMEOUT)


def terminal_controls(line):
    """The control characters in line that a terminal would act on: C0, DEL
    and C1, in UTF-8 or as bytes outside a well-formed sequence (which the
    decoder turns into U+DC80 ... U+DCFF, one for each byte)."""
    return [c for c in line.decode("utf-8", "surrogateescape")
            if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F or 0xDC80 <= ord(c) <= 0xDC9F]


def label(name):
    """A name as a test report shows it."""
    return repr(name) if len(name) <= 40 else "%r... (%d bytes)" % (name[:16], len(name))


class Shells(unittest.TestCase):
    def test_history_expansion_is_on_where_the_shells_expand_it(self):
        # Without it, the interactive cases would prove nothing about `!`.
        with tempfile.TemporaryDirectory() as work:
            for what, shell, prologue in SHELLS:
                with self.subTest(shell=what):
                    done = run_shell(shell, prologue + b"echo !!\n", work, os.environ)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(b"echo earlier command\n" in done.stdout, bool(prologue), done.stdout)


class HostileNames(xharness.SessionTestCase):
    def setUp(self):
        # Several master pointers: no window manager grabs in their way.
        self.x = self.session()
        self.app, _ = self.x.start_calibrator()
        self.work = tempfile.mkdtemp(prefix="ostrevan-names-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.core = self.x.device_id("Virtual core XTEST pointer")
        self.devices = [self.core]
        self.x.set_matrix(self.core, IDENTITY)

    def check_names(self, names):
        _, targets = reference.targets(CALIBRATION_MONITOR)
        for k, name in enumerate(names):
            master, device = self.x.create_master(name)
            self.x.set_matrix(device, IDENTITY)
            self.devices.append(device)
            # An offset of its own gives each device a matrix unlike the
            # identity and unlike the others'.
            touches = [(float(round(tx) + k + 1), float(round(ty) - k - 1)) for tx, ty in targets]
            self.x.press_all(touches, master=master)
            block = self.app.wait_for_stdout_lines(11 * (k + 1), raw=True)[11 * k:]
            expected = [line.encode() for line in reference.report_block(
                SIDE_BY_SIDE, 1, touches, device, "placeholder")[0]]
            with self.subTest(name=label(name)):
                self.check_block(device, block, expected)
            # One touch more keeps the device line, with its name, on screen.
            self.x.press(2100, 1000 - k, master=master)
            # Each device has a header and a result line, and a device line
            # and a touch line.
            lines = [RESULT] * 2 * (k + 1) + [PENDING] * 2 * (k + 1)
            screen_check.wait_for_overlay(self.x, self.app, CALIBRATION_MONITOR, lines,
                                          "after the name %s" % label(name))
        self.assertEqual(self.app.stderr_lines, [])
        self.assertIsNone(self.app.process.poll())

    def check_block(self, device, block, expected):
        # Everything but the device name is as for any other device.
        self.assertEqual(block[:8] + block[9:], expected[:8] + expected[9:])
        head, tail = b'xinput set-float-prop "', b'" "libinput Calibration Matrix" \\'
        self.assertTrue(block[8].startswith(head) and block[8].endswith(tail), block[8][:200])
        self.assertEqual(terminal_controls(block[8]), [], "control characters in the command")
        command = block[8] + b"\n" + block[9] + b"\n"
        wanted = as_xinput_shows(block[9].split())
        identity = as_xinput_shows(IDENTITY)
        self.assertNotEqual(wanted, identity, "a result that cannot be told from an untouched device")
        for what, shell, prologue in SHELLS:
            # A directory of its own, in which nothing may appear.
            cwd = tempfile.mkdtemp(dir=self.work)
            done = run_shell(shell, prologue + command, cwd, self.x.env())
            self.assertEqual((done.returncode, os.listdir(cwd)), (0, []), "%s: %s" % (what, done.stderr[-2000:]))
            self.assertEqual(self.x.matrix(device), wanted, what)
            self.x.set_matrix(device, IDENTITY)
        # No command touched another device.
        self.assertEqual({d: self.x.matrix(d) for d in self.devices}, {d: identity for d in self.devices})

    def test_quoting_characters(self):
        self.check_names(QUOTING)

    def test_control_characters(self):
        self.check_names(CONTROL)

    def test_encodings_and_length(self):
        self.check_names(ENCODINGS)


if __name__ == "__main__":
    xharness.main()
