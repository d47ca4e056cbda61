"""The machine's real udev rules and tools, and the real libinput, run on a
mocked device in a private mount namespace, so that nothing of the
machine's udev changes.

    properties = udev_properties("usb-touchscreen.umockdev", "/sys/class/input/event12", RULE)

runs `udevadm test --action=add` under umockdev with the system's rules plus
RULE as /etc/udev/rules.d/99-touch-calibration.rules, and returns the
properties that udev gives the device. DeviceSandbox goes further: udev sets
up a mocked evdev device (mocked_evdev.py) with the rules, and a program
(libinput debug-events, X.Org with its libinput driver) runs on it while the
test makes the device report touches (mockdev_host.py runs inside);
libinput_touches() is the libinput case. Inside the namespace, tmpfs mounts
cover /etc/udev/rules.d, /run (udev's database), /dev (where udev makes
links; the few nodes that the tools need are bound in from the machine's
/dev, and ptys come from a private devpts instance) and X.Org's packaged
configuration directory.

Needs root (mount namespaces); why_unavailable() says why not, or None.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

import mocked_evdev
import xharness

RULES_DIR = "/etc/udev/rules.d"
HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mockdev_host.py")
# umockdev's GObject API is there for Debian's own interpreter (python3-gi).
SYSTEM_PYTHON = "/usr/bin/python3"

# The packaged X.Org configuration directory: its catch-all sections pick
# drivers for every input device, so a sandboxed server sees none of them.
XORG_PACKAGED_CONFIG = "/usr/share/X11/xorg.conf.d"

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
if [ -d "$XORG_PACKAGED_CONFIG" ]; then mount -t tmpfs tmpfs "$XORG_PACKAGED_CONFIG"; fi
# umockdev's testbed goes with the work directory, however the sandbox ends.
export TMPDIR="$work"
# Under umockdev 0.19, libinput finds no udev device for the node when it
# runs in /.
cd "$work"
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
    return (["unshare", "--mount", "--propagation", "private", "env", "XORG_PACKAGED_CONFIG=" + XORG_PACKAGED_CONFIG,
             "sh", "-c", SANDBOX, "sandbox", work, rules_path] + command)


def run_sandboxed(rules, command, timeout=xharness.TIMEOUT):
    """Runs command as sandboxed() does, to its end; returns the
    CompletedProcess (text)."""
    with tempfile.TemporaryDirectory(prefix="ostrevan-udev-") as work:
        return subprocess.run(sandboxed(work, rules, command), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)


def udevadm_test_properties(output):
    """The device's properties in the standard output of `udevadm test`:
    udev 252 ends it with them, one KEY=value a line; udev 257 lists them
    indented under a "Properties:" header, up to the next header."""
    header = re.search(r"^Properties:\n((?:[ \t]+.*\n?)*)", output, re.M)
    listed = header.group(1) if header else output
    return dict(re.findall(r"^[ \t]*([A-Z_][A-Z0-9_]*)=(.*)$", listed, re.M))


def udev_properties(fixture, syspath, rules):
    """The properties that the real udev rules give the mocked device
    syspath of fixture (a file in fixtures/) for an "add" event, with
    rules installed."""
    done = run_sandboxed(rules, ["umockdev-run", "-d", os.path.join(mocked_evdev.FIXTURES, fixture), "--",
                                 "udevadm", "test", "--action=add", syspath])
    if done.returncode != 0:
        raise RuntimeError("udevadm test failed with status %d:\n%s" % (done.returncode, done.stderr[-3000:]))
    return udevadm_test_properties(done.stdout)


# What udev's database entry never repeats: the kernel's own properties (the
# device's uevent file) and what describes the event rather than the device.
NOT_IN_DATABASE = {"DEVPATH", "ACTION", "SEQNUM", "USEC_INITIALIZED"}


def set_up_device(syspath, kernel_properties, env):
    """Inside the sandbox: runs the real rules on the mocked device syspath
    (`udevadm test` with env, umockdev's), then writes udev's database
    entry of the device as udevd does when it has handled it, and returns
    the device's properties.

    libudev counts a device as initialized when it has a database entry,
    and libinput takes no other; the entry's E: lines are the properties
    that the rules added (kernel_properties, the names in the uevent file,
    are the kernel's). udev 252's `udevadm test` writes the entry itself;
    udev 257's no longer does, so this writes it on either."""
    done = subprocess.run(["udevadm", "test", "--action=add", syspath], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=xharness.TIMEOUT)
    if done.returncode != 0:
        raise RuntimeError("udevadm test failed with status %d:\n%s" % (done.returncode, done.stderr[-3000:]))
    properties = udevadm_test_properties(done.stdout)
    entry = ["I:%s" % properties.get("USEC_INITIALIZED", time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000)]
    entry += ["E:%s=%s" % (key, value) for key, value in properties.items()
              if key not in NOT_IN_DATABASE and key not in kernel_properties]
    entry.append("V:1")
    # Where the programs under umockdev read it: umockdev 0.17 leaves /run
    # alone, from 0.18 on it moves /run/udev/data into the testbed.
    for run in ("/run", os.path.join(env["UMOCKDEV_DIR"], "run")):
        os.makedirs(os.path.join(run, "udev", "data"), exist_ok=True)
        with open(os.path.join(run, "udev", "data", "c%s:%s" % (properties["MAJOR"], properties["MINOR"])), "w") as out:
            out.write("\n".join(entry) + "\n")
    return properties


class DeviceSandbox:
    """A mocked evdev device (a mocked_evdev.MockedDevice) in a sandbox of
    its own in the empty directory work: udev sets it up with rules (text),
    then the command given to command() runs on it, under umockdev.

        sandbox = DeviceSandbox(work, rules, mocked_evdev.TOUCHSCREEN)
        app = xharness.App(sandbox.command(["libinput", "debug-events"]), env)
        with sandbox.client() as screen:
            screen.tap(2048, 2048)
        sandbox.properties()["LIBINPUT_CALIBRATION_MATRIX"]
    """

    def __init__(self, work, rules, device):
        self.device = device
        self.work = work
        self.rules = rules
        self.socket = os.path.join(work, "events.sock")
        self._properties = os.path.join(work, "properties")
        self._files = {}
        for name, text in (("description", mocked_evdev.description(device)), ("ioctls", device.ioctls)):
            self._files[name] = os.path.join(work, name)
            with open(self._files[name], "w") as out:
                out.write(text)

    def command(self, command):
        """The command line that runs command in the sandbox, on the mocked
        device, once udev has set it up. The command keeps the descriptors
        that it is given beyond the standard three."""
        sandbox = os.path.join(self.work, "sandbox")
        os.mkdir(sandbox)
        return sandboxed(sandbox, self.rules, [SYSTEM_PYTHON, "-B", HOST, self._files["description"],
                                               self._files["ioctls"], self.socket, self._properties, "--"] + command)

    def client(self, timeout=xharness.TIMEOUT):
        """A connection to the device's events, once it takes them."""
        return mocked_evdev.EvdevClient(self.socket, self.device, timeout)

    def properties(self):
        """The properties that udev gave the device."""
        with open(self._properties) as listed:
            return dict(line.rstrip("\n").split("=", 1) for line in listed)


# libinput debug-events on the node $1, the device's calibration as its udev
# property has it. libinput 1.28's tool (not 1.22's) sets a calibration of
# its own (--set-calibration, the identity unless given) over the device's
# default: given the six numbers of the udev property, it does what the X
# driver does, which sets the default as the device's calibration.
LIBINPUT_DEBUG_EVENTS = r"""
node=$1
set -- $(udevadm info --query=property --property=LIBINPUT_CALIBRATION_MATRIX --value "$node")
if [ $# -ge 6 ] && libinput debug-events --help 2>&1 | grep -q -e --set-calibration; then
  exec libinput debug-events --verbose --device "$node" --set-calibration="$1 $2 $3 $4 $5 $6"
fi
exec libinput debug-events --verbose --device "$node"
"""

TOUCH_DOWN = re.compile(r"TOUCH_DOWN .*\s(-?[\d.]+)/\s*(-?[\d.]+) \(")
CALIBRATION = re.compile(r"applying calibration: (.*)$", re.M)


def libinput_touches(rules, touches, timeout=xharness.TIMEOUT):
    """Lets the real udev set up the mocked I2C touch screen with rules,
    then runs `libinput debug-events --verbose` on it and taps the touches
    (device units, 0 to its range less one) once it listens. Returns
    libinput's calibration line ("applying calibration: ..." without its
    words, or None) and where libinput put the touches, in order: (x, y)
    in percent of the screen."""
    device = mocked_evdev.TOUCHSCREEN
    with tempfile.TemporaryDirectory(prefix="ostrevan-libinput-") as work:
        sandbox = DeviceSandbox(work, rules, device)
        app = xharness.App(sandbox.command(["sh", "-c", LIBINPUT_DEBUG_EVENTS, "sh", device.node]), dict(os.environ))
        try:
            def shown(what, condition):
                def check():
                    if app.process.poll() is not None:
                        raise AssertionError("libinput ended\n" + app.describe())
                    lines = app.stdout_lines
                    return lines if condition(lines) else (False, lines[-5:])
                return xharness.wait_until(check, what, timeout)

            shown("libinput to add the device", lambda lines: any("DEVICE_ADDED" in line for line in lines))
            with sandbox.client(timeout) as screen:
                screen.taps(touches)
            lines = shown("libinput to report the touches",
                          lambda lines: len([m for m in map(TOUCH_DOWN.search, lines) if m]) >= len(touches))
        finally:
            app.stop()
    calibration = CALIBRATION.search("\n".join(lines))
    downs = [tuple(map(float, m.groups())) for m in map(TOUCH_DOWN.search, lines) if m]
    return calibration.group(1) if calibration else None, downs
