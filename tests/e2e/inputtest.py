"""A client of X.Org's inputtest input driver: real XI2 touches.

A session made with input_devices=[("Panel", "Touch")] has a touch device
that the server treats like any other: it maps each position through the
device's Coordinate Transformation Matrix and emulates pointer presses for
the first touch of a sequence. Its driver takes events on a Unix socket, in
the binary protocol of <xorg/xf86-input-inputtest-protocol.h> (version 1.1):

    with TouchPanel(session.input_socket("Panel")) as panel:
        panel.tap(32768, 16384)                 # device units, 0..65535
        panel.drag([(100, 100), (900, 100)])

Positions are in device units: valuators 0 and 1 over the device's range,
which the server spreads over the whole desktop (65536 units to the full
width, when the matrix is the identity). device_units() turns a desktop
position into the units that land there through a given matrix.
"""

import os
import struct

import xharness

PROTOCOL_VERSION = (1, 1)

# enum xf86ITEventType and enum xf86ITResponseType.
EVENT_CLIENT_VERSION = 0
EVENT_WAIT_FOR_SYNC = 1
EVENT_TOUCH = 6
RESPONSE_SERVER_VERSION = 0
RESPONSE_SYNC_FINISHED = 1

# The touch types are the XI 2.2 event types.
TOUCH_BEGIN, TOUCH_UPDATE, TOUCH_END = 18, 19, 20

MAX_VALUATORS = 64
HEADER = struct.Struct("=Ii")  # length of the whole message in bytes, type
# xf86ITEventTouch: header, touchid, touch_type, then xf86ITValuatorData:
# has_unaccelerated, the valuator mask, padding to align the doubles, the
# valuators and their unaccelerated twins.
TOUCH = struct.Struct("=IiII I%ds 4x %dd %dd" % ((MAX_VALUATORS + 7) // 8, MAX_VALUATORS, MAX_VALUATORS))
CLIENT_VERSION = struct.Struct("=IiHH")
SERVER_VERSION = struct.Struct("=HH")

# The server scales the device range [0, 65535] as [0, 65536) over the
# screen: a value v sits at fraction v / 65536.
UNITS = 65536.0


def device_units(point, matrix, desktop_size):
    """The device position (valuators 0 and 1) that lands on desktop pixel
    point when the device's Coordinate Transformation Matrix is matrix
    (nine numbers, row by row, of an affine map) on a desktop of
    desktop_size (width, height): the inverse of pixel = S·M·u."""
    m = [float(v) for v in matrix]
    fx, fy = point[0] / desktop_size[0], point[1] / desktop_size[1]
    # Solve m·(u, v, 1) = (fx, fy, 1) for the 2x2 linear part and offset.
    det = m[0] * m[4] - m[1] * m[3]
    if det == 0:
        raise ValueError("a matrix that maps the device onto a line: %s" % (matrix,))
    bx, by = fx - m[2], fy - m[5]
    u = (m[4] * bx - m[1] * by) / det
    v = (m[0] * by - m[3] * bx) / det
    return u * UNITS, v * UNITS


class TouchPanel:
    """One connection to an inputtest Touch device. The gestures (tap,
    drag, ...) return once the server has processed them; send() does not
    wait."""

    def __init__(self, path, timeout=xharness.TIMEOUT):
        # The driver listens from the moment the server enabled the device.
        self._socket = xharness.connected_socket(path, "the inputtest socket %s" % path, timeout)
        self._socket.sendall(CLIENT_VERSION.pack(CLIENT_VERSION.size, EVENT_CLIENT_VERSION, *PROTOCOL_VERSION))
        kind, body = self._response()
        if kind != RESPONSE_SERVER_VERSION:
            raise RuntimeError("inputtest answered the version with response %d" % kind)
        self.server_version = SERVER_VERSION.unpack(body[:SERVER_VERSION.size])
        self._next_id = 1

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._socket.close()

    def _response(self):
        header = self._receive(HEADER.size)
        length, kind = HEADER.unpack(header)
        return kind, self._receive(length - HEADER.size)

    def _receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self._socket.recv(size - len(data))
            if not chunk:
                raise RuntimeError("the inputtest driver closed its socket")
            data += chunk
        return data

    def sync(self):
        """Waits until the server has processed every event sent so far."""
        self._socket.sendall(HEADER.pack(HEADER.size, EVENT_WAIT_FOR_SYNC))
        kind, _ = self._response()
        if kind != RESPONSE_SYNC_FINISHED:
            raise RuntimeError("inputtest answered a sync with response %d" % kind)

    def send(self, touch_type, touch_id, x, y):
        """One raw touch event at device position (x, y)."""
        valuators = [0.0] * MAX_VALUATORS
        valuators[0], valuators[1] = float(x), float(y)
        mask = bytes([0b11]) + bytes((MAX_VALUATORS + 7) // 8 - 1)  # valuators 0 and 1
        self._socket.sendall(TOUCH.pack(TOUCH.size, EVENT_TOUCH, touch_id, touch_type, 0, mask,
                                        *valuators, *([0.0] * MAX_VALUATORS)))

    def new_touch_id(self):
        self._next_id += 1
        return self._next_id - 1

    def drag(self, points):
        """One finger put down at the first point, moved through the others
        and lifted at the last."""
        touch_id = self.new_touch_id()
        self.send(TOUCH_BEGIN, touch_id, *points[0])
        for point in points[1:]:
            self.send(TOUCH_UPDATE, touch_id, *point)
        self.send(TOUCH_END, touch_id, *points[-1])
        self.sync()

    def tap(self, x, y):
        self.drag([(x, y)])

    def taps(self, points):
        for point in points:
            self.tap(*point)

    def tap_with_second_finger(self, first, second):
        """A first finger down at first; while it rests, a second finger taps
        at second; then the first lifts."""
        one, two = self.new_touch_id(), self.new_touch_id()
        self.send(TOUCH_BEGIN, one, *first)
        self.sync()
        self.send(TOUCH_BEGIN, two, *second)
        self.send(TOUCH_END, two, *second)
        self.sync()
        self.send(TOUCH_END, one, *first)
        self.sync()


class TouchWatcher:
    """Where touches (and a pen's presses) land, as a real X client sees
    them: `xpress touches` selects the touch events and button presses on
    the root window (so no other client may take them: start it while no
    program that selects them runs).

        with TouchWatcher(session, 5) as watcher:
            panel.taps(points)
        landings = watcher.landings   # [(source id, x, y)] in desktop pixels

    timeout bounds the wait for the landings."""

    def __init__(self, session, count, timeout=xharness.TIMEOUT):
        self.count = count
        self.timeout = timeout
        self.landings = []
        self._session = session
        self._app = None

    def __enter__(self):
        self._app = self._session.start([os.environ["XPRESS"], "touches", str(self.count)])
        self._app.wait_for_stdout_lines(1, timeout=xharness.TIMEOUT)  # ready: its selection made
        return self

    def __exit__(self, kind, *exc):
        try:
            if kind is None:
                lines = self._app.wait_for_stdout_lines(1 + self.count, self.timeout)[1:]
                self.landings = [(int(d), float(x), float(y)) for d, x, y in (line.split() for line in lines)]
                self._app.wait()
        finally:
            self._app.stop()
        return False


def wait_for_device(session, name, timeout=xharness.TIMEOUT):
    """The id of the input device called name, once the server lists it."""
    def listed():
        try:
            return session.device_id(name)
        except LookupError as error:
            return False, error

    return xharness.wait_until(listed, "device %r" % name, timeout, watch=session)

