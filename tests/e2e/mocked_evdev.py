"""Mocked evdev devices for umockdev: what they are (a sysfs description in
fixtures/ and the answers to the evdev ioctls that libevdev asks), and the
client that makes them report touches and pen strokes.

    TOUCHSCREEN   an I2C single-touch screen, ABS_X and ABS_Y 0..4095
    WHOLE_PIXEL_TOUCHSCREEN   the same with ABS_X and ABS_Y 0..65534
    PEN_DISPLAY   an I2C pen display (INPUT_PROP_DIRECT, BTN_TOOL_PEN),
                  ABS_X 0..31496, ABS_Y 0..17718 at 100 units/mm, pressure

A device runs in the sandbox of private_udev (see mockdev_host.py there),
which takes frames of events on a Unix socket; EvdevClient sends them:

    with EvdevClient(socket_path, TOUCHSCREEN) as touchscreen:
        touchscreen.taps([(2048, 1024), (1024, 3072)])    # device units

umockdev backs the event node with a pty, and libinput accepts the node
only when its device number is the udev device's: the sandbox's own devpts
instance gives its first pty 136:0, so the descriptions are given that
number (with_pty_device_number).
"""

import collections
import os
import re
import struct
import time

import xharness

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_TOOL_PEN, BTN_TOUCH, BTN_STYLUS = 0x140, 0x14A, 0x14B
ABS_X, ABS_Y, ABS_PRESSURE = 0, 1, 0x18
INPUT_PROP_DIRECT = 1

MockedDevice = collections.namedtuple("MockedDevice", "name fixture node syspath range ioctls pen")
"""name: the kernel's name of the device; fixture: its description in
fixtures/; node and syspath: its event node and sysfs path; range: (width,
height) of its positions in device units (ABS_X and ABS_Y run from 0 to one
less); ioctls: the answers to the evdev ioctls in umockdev's format; pen:
whether a pen (rather than a finger) makes its presses."""


def _bits(size, *set_bits):
    data = bytearray(size)
    for bit in set_bits:
        data[bit // 8] |= 1 << bit % 8
    return bytes(data)


def _text(data, size=255):
    return data + bytes(size - len(data))


def evdev_ioctls(node, name, phys, product, keys, axes):
    """The ioctl answers of an I2C evdev device with INPUT_PROP_DIRECT, in
    umockdev's format: the ioctl (with the event type or axis added to its
    number), what it returns, the data in hexadecimal; each size is the one
    libevdev asks for. product: (vendor, product); keys: its key codes;
    axes: {code: (maximum, resolution)}, each axis from 0."""
    name, phys = name.encode() + b"\0", phys.encode() + b"\0"
    answers = [
        ("EVIOCGBIT(0)", 8, _bits(8, EV_SYN, EV_KEY, EV_ABS)),
        ("EVIOCGNAME", len(name), _text(name)),
        ("EVIOCGPHYS", len(phys), _text(phys)),
        ("EVIOCGUNIQ", 1, _text(b"")),
        ("EVIOCGID", 0, struct.pack("=4H", 0x18, product[0], product[1], 0x100)),  # bus I2C, version
        ("EVIOCGVERSION", 0, struct.pack("=i", 0x010001)),
        ("EVIOCGPROP", 8, _bits(8, INPUT_PROP_DIRECT)),
        ("EVIOCGBIT(1)", 96, _bits(96, *keys)),
        ("EVIOCGBIT(3)", 8, _bits(8, *axes)),
    ]
    # value, minimum, maximum, fuzz, flat, resolution
    answers += [("EVIOCGABS(%d)" % code, 0, struct.pack("=6i", 0, 0, maximum, 0, 0, resolution))
                for code, (maximum, resolution) in sorted(axes.items())]
    answers.append(("EVIOCGKEY", 96, bytes(96)))
    # No relative axes, switches, LEDs, sounds, misc events or force feedback.
    answers += [("EVIOCGBIT(%d)" % kind, 8, bytes(8)) for kind in (2, 4, 5, 17, 18)]
    answers += [("EVIOCGBIT(21)", 16, bytes(16)), ("EVIOCGLED", 8, bytes(8)), ("EVIOCGSW", 8, bytes(8))]
    lines = ["@DEV " + node] + ["%s %d %s" % (ioctl, result, data.hex().upper()) for ioctl, result, data in answers]
    return "\n".join(lines) + "\n"


TOUCHSCREEN = MockedDevice(
    "Example I2C Touch Screen", "i2c-touchscreen.umockdev", "/dev/input/event7", "/sys/class/input/event7",
    (4096, 4096),
    evdev_ioctls("/dev/input/event7", "Example I2C Touch Screen", "i2c-ELAN2514:00", (0x0A1B, 0x2C3D),
                 [BTN_TOUCH], {ABS_X: (4095, 0), ABS_Y: (4095, 0)}),
    False)

# The same touch screen with axes 0..65534: through the X.Org libinput driver
# its units land on whole pixels, as plain presses do (see
# real_libinput.device_units).
WHOLE_PIXEL_TOUCHSCREEN = TOUCHSCREEN._replace(
    range=(65535, 65535),
    ioctls=evdev_ioctls("/dev/input/event7", "Example I2C Touch Screen", "i2c-ELAN2514:00", (0x0A1B, 0x2C3D),
                        [BTN_TOUCH], {ABS_X: (65534, 0), ABS_Y: (65534, 0)}))

PEN_DISPLAY = MockedDevice(
    "Example Pen Display", "i2c-pendisplay.umockdev", "/dev/input/event9", "/sys/class/input/event9",
    (31497, 17719),
    evdev_ioctls("/dev/input/event9", "Example Pen Display", "i2c-EXPN0001:00", (0x0A1B, 0x3E4F),
                 [BTN_TOOL_PEN, BTN_TOUCH, BTN_STYLUS],
                 {ABS_X: (31496, 100), ABS_Y: (17718, 100), ABS_PRESSURE: (2047, 0)}),  # 315 x 177 mm
    True)


def with_pty_device_number(description):
    """The umockdev description with the event node's device number made
    136:0, the first pty of the sandbox's devpts instance."""
    text, count = re.subn(r"^E: MAJOR=\d+\nE: MINOR=\d+\n", "E: MAJOR=136\nE: MINOR=0\n", description, count=1,
                          flags=re.M)
    text, count_dev = re.subn(r"^A: dev=\d+:\d+$", "A: dev=136:0", text, count=1, flags=re.M)
    if count != 1 or count_dev != 1:
        raise RuntimeError("the description names no device number of its event node")
    return text


def description(device):
    """The device's umockdev description, for the sandbox."""
    with open(os.path.join(FIXTURES, device.fixture)) as fixture:
        return with_pty_device_number(fixture.read())


class EvdevClient:
    """One connection to a mocked device's event socket. Each frame is
    written into the event node as it is sent, closed by SYN_REPORT and
    stamped with the time of sending; the gestures pause between frames as
    a finger or a pen would."""

    def __init__(self, path, device, timeout=xharness.TIMEOUT):
        self.device = device
        self._socket = xharness.connected_socket(path, "the mocked device's socket %s" % path, timeout)
        self._answers = self._socket.makefile("r")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._answers.close()
        self._socket.close()

    def frame(self, *events):
        """Writes the events, each (type, code, value), and SYN_REPORT."""
        self._socket.sendall(("frame %s\n" % " ".join("%d %d %d" % e for e in events)).encode())
        answer = self._answers.readline()
        if answer != "ok\n":
            raise RuntimeError("the mocked device answered %r" % answer)

    def tap(self, x, y):
        """A press at (x, y), device units: by the pen on a pen display, by a
        finger on a touch screen."""
        (self.pen_tap if self.device.pen else self.touch_tap)(x, y)

    def taps(self, points):
        for x, y in points:
            self.tap(x, y)

    def touch_tap(self, x, y):
        """A finger put down at (x, y), device units, and lifted."""
        self.frame((EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y), (EV_KEY, BTN_TOUCH, 1))
        time.sleep(0.05)
        self.frame((EV_KEY, BTN_TOUCH, 0))
        time.sleep(0.05)

    def pen_in(self, x, y):
        """The pen comes into proximity above (x, y)."""
        self.frame((EV_KEY, BTN_TOOL_PEN, 1), (EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y), (EV_ABS, ABS_PRESSURE, 0))
        time.sleep(0.03)

    def pen_out(self):
        self.frame((EV_KEY, BTN_TOOL_PEN, 0))
        time.sleep(0.03)

    def pen_tap(self, x, y):
        """The pen in proximity above (x, y), its tip down and up, out."""
        self.pen_in(x, y)
        self.frame((EV_KEY, BTN_TOUCH, 1), (EV_ABS, ABS_PRESSURE, 1200))
        time.sleep(0.05)
        self.frame((EV_KEY, BTN_TOUCH, 0), (EV_ABS, ABS_PRESSURE, 0))
        time.sleep(0.03)
        self.pen_out()
