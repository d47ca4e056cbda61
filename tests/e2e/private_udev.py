"""The machine's real udev rules and tools, run on a mocked device in a
private mount namespace, so that nothing of the machine's udev changes.

    properties = udev_properties("usb-touchscreen.umockdev", "/sys/class/input/event12", RULE)

runs `udevadm test --action=add` under umockdev with the system's rules plus
RULE as /etc/udev/rules.d/99-touch-calibration.rules, and returns the
properties that udev gives the device. Inside the namespace, tmpfs mounts
cover /etc/udev/rules.d, /run (where udevadm writes its database) and /dev
(where it makes links; the few nodes that the tools need are bound in from
the machine's /dev, and ptys come from a private devpts instance).

Needs root (mount namespaces); why_unavailable() says why not, or None.
"""

import os
import re
import shutil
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
    for tool in ("unshare", "umockdev-run", "udevadm"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    if not os.path.isdir(RULES_DIR):
        return "%s does not exist (udev is not installed)" % RULES_DIR
    return None


def run_sandboxed(rules, command, timeout=xharness.TIMEOUT):
    """Runs command with rules (text) as the only local udev rules file, in
    a private mount namespace; returns the CompletedProcess (text)."""
    with tempfile.TemporaryDirectory(prefix="ostrevan-udev-") as work:
        rules_path = os.path.join(work, "rules")
        with open(rules_path, "w") as out:
            out.write(rules)
        return subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", SANDBOX, "sandbox", work, rules_path]
            + command,
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)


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
