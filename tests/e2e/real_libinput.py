"""The real X.Org libinput driver (xf86-input-libinput) on a mocked evdev
device: the session's server runs in a sandbox of private_udev, where the
real udev has set the device up (with the rules given) and umockdev shows
it as the machine's only input device; the server adds it itself, as a
desktop's server adds a plugged-in device, and the driver makes its X
devices.

    server = MockedInputServer(mocked_evdev.TOUCHSCREEN)
    with XSession(SIDE_BY_SIDE, server=server) as x:
        screen_id = inputtest.wait_for_device(x, mocked_evdev.TOUCHSCREEN.name)
        with server.client() as screen:
            screen.tap(2048, 2048)       # device units

A pen display is two X devices: one of the kernel device's name (listed as
a slave keyboard), which holds the libinput properties, and, from the pen's
first proximity on, the tool ("NAME Pen (0)"), a slave pointer that makes
the presses.

Nothing of the machine changes: the sandbox's mounts go with it, the
server's configuration is its own (the packaged configuration directory is
hidden from it, and the session's servers without a MockedInputServer add
no devices by themselves).
"""

import os
import subprocess

import private_udev

# Every mocked event node goes to the libinput driver; nothing else is there.
INPUT_CLASS = """\
Section "InputClass"
  Identifier "mocked evdev devices"
  MatchDevicePath "/dev/input/event*"
  Driver "libinput"
EndSection
"""


# The driver scales a touch's position to [0, 0xffff] over the device's range
# and a pen's to [0, 0xffffff]; X spreads that scale, as [0, maximum + 1),
# over what the device's mapping covers.
DRIVER_AXIS_MAX = {False: 0xFFFF, True: 0xFFFFFF}


def device_units(device, fractions):
    """The device positions, whole units, that X shows nearest to each of
    fractions (x, y) of what the device's mapping covers."""
    axis = DRIVER_AXIS_MAX[device.pen]
    return [tuple(min(max(round(f * size * (axis + 1) / axis), 0), size - 1)
                  for f, size in zip(fraction, device.range)) for fraction in fractions]


def why_unavailable():
    """Why the real driver cannot run here, or None."""
    reason = private_udev.why_unavailable()
    if reason:
        return reason
    if not os.path.exists("/usr/lib/xorg/modules/input/libinput_drv.so"):
        return "the X.Org libinput driver (xserver-xorg-input-libinput) is not installed"
    if not os.path.exists(private_udev.SYSTEM_PYTHON):
        return "%s is not installed" % private_udev.SYSTEM_PYTHON
    done = subprocess.run([private_udev.SYSTEM_PYTHON, "-c", 'import gi; gi.require_version("UMockdev", "1.0")'],
                          stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        return "umockdev's GObject API (python3-gi, gir1.2-umockdev-1.0) is not installed"
    return None


class MockedInputServer:
    """An XSession's server (XSession's server option) with the real libinput
    driver on the mocked device (a mocked_evdev.MockedDevice), set up by
    udev with rules (text: the local rules file)."""

    hotplug = True
    config = INPUT_CLASS

    def __init__(self, device, rules=""):
        self.device = device
        self.rules = rules
        self.sandbox = None

    def command(self, args, directory):
        work = os.path.join(directory, "mocked-device")
        os.mkdir(work)
        self.sandbox = private_udev.DeviceSandbox(work, self.rules, self.device)
        return self.sandbox.command(args)

    def client(self):
        """A connection to the device's events."""
        return self.sandbox.client()

    def udev_properties(self):
        """The properties that udev gave the device."""
        return self.sandbox.properties()
