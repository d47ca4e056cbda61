"""The machine's real udev rules and tools, and the real libinput, run on a
mocked device in a private mount namespace, so that nothing of the
machine's udev changes.

    properties = udev_properties("usb-touchscreen.umockdev", "/sys/class/input/event12", RULE)

runs `udevadm test --action=add` under umockdev with the system's rules plus
RULE as /etc/udev/rules.d/99-touch-calibration.rules, and returns the
properties that udev gives the device. libinput_touches() lets udev set up
a mocked touch screen the same way and then runs `libinput debug-events`
on it while the touch screen replays touches. Inside the namespace, tmpfs mounts
cover /etc/udev/rules.d, /run (where udevadm writes its database) and /dev
(where it makes links; the few nodes that the tools need are bound in from
the machine's /dev, and ptys come from a private devpts instance).

Needs root (mount namespaces); why_unavailable() says why not, or None.
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile

import xharness

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
RULES_DIR = "/etc/udev/rules.d"

SANDBOX = r"""
set -eu
work=$1 rules=$2
shift 2
mkdir "$work/dev"
mount --bind /dev "$work/dev"
mount -t tmpfs -o mode=755 tmpfs /dev
for node in null zero full random urandom tty; do
  touch "/dev/$node"
  mount --bind "$work/dev/$node" "/dev/$node"
done
mkdir /dev/pts /dev/shm
mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
ln -s pts/ptmx /dev/ptmx
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /etc/udev/rules.d
cp "$rules" /etc/udev/rules.d/99-touch-calibration.rules
exec "$@"
"""


def why_unavailable():
    if os.geteuid() != 0:
        return "needs root for a private mount namespace (unshare -m) over the udev directories"
    for tool in ("unshare", "umockdev-run", "udevadm", "libinput"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    if not os.path.isdir(RULES_DIR):
        return "%s does not exist (udev is not installed)" % RULES_DIR
    return None


def sandboxed(work, rules, command):
    """The command line that runs command with rules (text) as the only
    local udev rules file, in a private mount namespace; work is an empty
    directory for the sandbox's files."""
    rules_path = os.path.join(work, "rules")
    with open(rules_path, "w") as out:
        out.write(rules)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", SANDBOX, "sandbox", work, rules_path] + command


def run_sandboxed(rules, command, timeout=xharness.TIMEOUT):
    """Runs command as sandboxed() does, to its end; returns the
    CompletedProcess (text)."""
    with tempfile.TemporaryDirectory(prefix="ostrevan-udev-") as work:
        return subprocess.run(sandboxed(work, rules, command), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)


def udev_properties(fixture, syspath, rules):
    """The properties that the real udev rules give the mocked device
    syspath of fixture (a file in fixtures/) for an "add" event, with
    rules installed."""
    done = run_sandboxed(rules, ["umockdev-run", "-d", os.path.join(FIXTURES, fixture), "--",
                                 "udevadm", "test", "--action=add", syspath])
    if done.returncode != 0:
        raise RuntimeError("udevadm test failed with status %d:\n%s" % (done.returncode, done.stderr[-3000:]))
    # The properties close the output, one KEY=value a line.
    return dict(re.findall(r"^([A-Z_][A-Z0-9_]*)=(.*)$", done.stdout, re.M))


# The mocked I2C touch screen for libinput: a single-touch screen (BTN_TOUCH,
# ABS_X and ABS_Y, each 0 to 4095, INPUT_PROP_DIRECT), described by the
# answers to the evdev ioctls that libevdev asks.
TOUCHSCREEN = "i2c-touchscreen.umockdev"
TOUCHSCREEN_NODE, TOUCHSCREEN_SYSPATH = "/dev/input/event7", "/sys/class/input/event7"
TOUCHSCREEN_RANGE = 4096
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_TOUCH, ABS_X, ABS_Y = 0x14A, 0, 1
INPUT_PROP_DIRECT = 1


def _bits(size, *set_bits):
    data = bytearray(size)
    for bit in set_bits:
        data[bit // 8] |= 1 << bit % 8
    return bytes(data)


def _text(data, size=255):
    return data + bytes(size - len(data))


def touchscreen_ioctls():
    """The touch screen's ioctl answers in umockdev's format: the ioctl
    (with the event type or axis added to its number), what it returns, the
    data in hexadecimal. Each size is the one libevdev asks for."""
    name = b"Example I2C Touch Screen\0"
    absinfo = struct.pack("=6i", 0, 0, TOUCHSCREEN_RANGE - 1, 0, 0, 0)  # value, min, max, fuzz, flat, resolution
    answers = [
        ("EVIOCGBIT(0)", 8, _bits(8, EV_SYN, EV_KEY, EV_ABS)),
        ("EVIOCGNAME", len(name), _text(name)),
        ("EVIOCGPHYS", 16, _text(b"i2c-ELAN2514:00\0")),
        ("EVIOCGUNIQ", 1, _text(b"")),
        ("EVIOCGID", 0, struct.pack("=4H", 0x18, 0x0A1B, 0x2C3D, 0x100)),  # bus I2C, vendor, product, version
        ("EVIOCGVERSION", 0, struct.pack("=i", 0x010001)),
        ("EVIOCGPROP", 8, _bits(8, INPUT_PROP_DIRECT)),
        ("EVIOCGBIT(1)", 96, _bits(96, BTN_TOUCH)),
        ("EVIOCGBIT(3)", 8, _bits(8, ABS_X, ABS_Y)),
        ("EVIOCGABS(0)", 0, absinfo),
        ("EVIOCGABS(1)", 0, absinfo),
        ("EVIOCGKEY", 96, bytes(96)),
    ]
    # No relative axes, switches, LEDs, sounds, misc events or force feedback.
    answers += [("EVIOCGBIT(%d)" % kind, 8, bytes(8)) for kind in (2, 4, 5, 17, 18)]
    answers += [("EVIOCGBIT(21)", 16, bytes(16)), ("EVIOCGLED", 8, bytes(8)), ("EVIOCGSW", 8, bytes(8))]
    lines = ["@DEV " + TOUCHSCREEN_NODE] + ["%s %d %s" % (name, result, data.hex().upper())
                                            for name, result, data in answers]
    return "\n".join(lines) + "\n"


def touch_events(touches, rounds):
    """The touches (device units) as evemu events, one touch every 50 ms,
    the whole list repeated rounds times."""
    lines, time = [], 0.0
    for _ in range(rounds):
        for x, y in touches:
            time += 0.05
            for kind, code, value in ((EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y), (EV_KEY, BTN_TOUCH, 1), (EV_SYN, 0, 0)):
                lines.append("E: %.6f %04x %04x %d" % (time, kind, code, value))
            time += 0.05
            lines += ["E: %.6f %04x %04x 0" % (time, EV_KEY, BTN_TOUCH), "E: %.6f 0000 0000 0" % time]
    return "\n".join(lines) + "\n"


TOUCH_DOWN = re.compile(r"TOUCH_DOWN .*\s(-?[\d.]+)/\s*(-?[\d.]+) \(")
CALIBRATION = re.compile(r"applying calibration: (.*)$", re.M)


def libinput_touches(rules, touches, timeout=xharness.TIMEOUT):
    """Lets the real udev set up the mocked I2C touch screen with rules,
    then runs `libinput debug-events --verbose` on it while it replays the
    touches (device units, 0 to TOUCHSCREEN_RANGE - 1) over and over.
    Returns libinput's calibration line ("applying calibration: ..."
    without its words, or None) and where libinput put the touches it
    reported, at least two rounds of them: (x, y) in percent of the screen.

    The replay starts when libinput opens the device, and libinput drains
    whatever the device holds at that moment: so the first touches may be
    missing, and the list starts at any touch of the round.

    libinput also checks that the node it opened is the udev device (the
    device number that fstat gives), and umockdev backs the node with a
    pty: the mocked device takes the number of the first pty of the
    sandbox's own devpts instance, 136:0, so that the check holds."""
    with open(os.path.join(FIXTURES, TOUCHSCREEN)) as description:
        mocked = description.read()
    for was, now in (("E: MAJOR=13\nE: MINOR=71\n", "E: MAJOR=136\nE: MINOR=0\n"), ("A: dev=13:71\n", "A: dev=136:0\n")):
        if was not in mocked:
            raise RuntimeError("%s no longer has %r" % (TOUCHSCREEN, was))
        mocked = mocked.replace(was, now)
    with tempfile.TemporaryDirectory(prefix="ostrevan-libinput-") as work:
        files = {}
        for name, text in (("touchscreen.umockdev", mocked), ("touchscreen.ioctl", touchscreen_ioctls()),
                           ("touchscreen.events", touch_events(touches, 20))):
            files[name] = os.path.join(work, name)
            with open(files[name], "w") as out:
                out.write(text)
        sandbox = os.path.join(work, "sandbox")
        os.mkdir(sandbox)
        app = xharness.App(sandboxed(sandbox, rules, [
            "umockdev-run", "-d", files["touchscreen.umockdev"],
            "-i", "%s=%s" % (TOUCHSCREEN_NODE, files["touchscreen.ioctl"]),
            "-e", "%s=%s" % (TOUCHSCREEN_NODE, files["touchscreen.events"]), "--",
            "sh", "-c", 'udevadm test --action=add "$1" >/dev/null 2>&1 && exec libinput debug-events --verbose '
            '--device "$2"', "sh", TOUCHSCREEN_SYSPATH, TOUCHSCREEN_NODE]), dict(os.environ))
        try:
            def two_rounds():
                if app.process.poll() is not None:
                    raise AssertionError("libinput ended\n" + app.describe())
                shown = app.stdout_lines
                downs = [m for m in map(TOUCH_DOWN.search, shown) if m]
                return shown if len(downs) >= 2 * len(touches) else (False, shown[-5:])

            shown = xharness.wait_until(two_rounds, "libinput to report two rounds of touches", timeout)
        finally:
            app.stop()
    calibration = CALIBRATION.search("\n".join(shown))
    downs = [tuple(map(float, m.groups())) for m in map(TOUCH_DOWN.search, shown) if m]
    return calibration.group(1) if calibration else None, downs
