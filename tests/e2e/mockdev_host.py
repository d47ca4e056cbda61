"""Inside a sandbox of private_udev (DeviceSandbox.command): the umockdev
testbed of one mocked evdev device, the real udev rules run on it, then a
command under umockdev's preload library, which sees the mocked device as
the only one. While the command runs, the device takes frames of events on
a Unix socket, one a line, each answered "ok" once written into the event
node:

    frame TYPE CODE VALUE [TYPE CODE VALUE ...]    (SYN_REPORT follows)

usage: python3 mockdev_host.py DESCRIPTION IOCTLS SOCKET PROPERTIES -- COMMAND...
DESCRIPTION and IOCTLS are the device's umockdev files; PROPERTIES gets the
properties that udev gave it, KEY=value a line. Ends with the command (its
status), and ends the command when terminated.
"""

import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time

import gi

gi.require_version("UMockdev", "1.0")
from gi.repository import UMockdev  # noqa: E402

import private_udev  # noqa: E402
import xharness  # noqa: E402

EV_SYN = 0
EVENT = struct.Struct("llHHi")  # struct input_event: time (seconds, microseconds), type, code, value


def write_frame(fd, events):
    now = time.clock_gettime(time.CLOCK_MONOTONIC)
    seconds = int(now)
    stamp = (seconds, int((now - seconds) * 1e6))
    os.write(fd, b"".join(EVENT.pack(*stamp, *event) for event in events + [(EV_SYN, 0, 0)]))


def serve(listener, fd, command):
    """Writes the frames that clients send until the command ends."""
    listener.settimeout(0.1)
    while command.poll() is None:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        connection.settimeout(None)
        with connection, connection.makefile("rw") as lines:
            for line in lines:
                words = line.split()
                if not words or words[0] != "frame" or len(words) % 3 != 1:
                    lines.write("not a frame: %s" % line)
                    lines.flush()
                    continue
                values = [int(word) for word in words[1:]]
                write_frame(fd, [tuple(values[i:i + 3]) for i in range(0, len(values), 3)])
                lines.write("ok\n")
                lines.flush()


def main(args):
    # The command gets the descriptors that this program was given.
    given = [fd for fd in map(int, os.listdir("/proc/self/fd")) if fd > 2 and _is_open(fd)]
    description_path, ioctls_path, socket_path, properties_path, separator = args[:5]
    command_line = args[5:]
    if separator != "--" or not command_line:
        sys.exit(__doc__)
    with open(description_path) as description:
        text = description.read()
    with open(ioctls_path) as ioctls:
        node = ioctls.readline().split()[1]  # "@DEV /dev/input/eventN"
    devpath = re.match(r"P: (\S+)", text).group(1)

    testbed = UMockdev.Testbed.new()
    testbed.add_from_string(text)
    testbed.load_ioctl(node, ioctls_path)
    root = testbed.get_root_dir()
    env = dict(os.environ, UMOCKDEV_DIR=root, LD_PRELOAD="libumockdev-preload.so.0")
    with open(os.path.join(root, "sys" + devpath, "uevent")) as uevent:
        kernel_properties = {line.split("=", 1)[0] for line in uevent if "=" in line}
    properties = private_udev.set_up_device("/sys" + devpath, kernel_properties, env)
    with open(properties_path, "w") as out:
        out.write("".join("%s=%s\n" % item for item in properties.items()))

    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(4)

    def terminated(number, frame):
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, terminated)
    command = subprocess.Popen(xharness.orphan_guard() + command_line, env=env, stdin=subprocess.DEVNULL,
                               pass_fds=given)
    for fd in given:
        os.close(fd)
    try:
        serve(listener, testbed.get_dev_fd(node), command)
    finally:
        if command.poll() is None:
            command.terminate()
            try:
                command.wait(5)
            except subprocess.TimeoutExpired:
                command.kill()
        command.wait()
    return command.returncode if command.returncode >= 0 else 128 - command.returncode


def _is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
