"""What the monitors show, read from a screenshot: the colours the
calibrator paints in, which of the calibration monitor's overlay text lines
are painted in which colour, and whether all five red crosses are there."""

import reference
from xharness import wait_until

LIGHT_GREY = (204, 204, 204)  # monitor numbers
DARK_GREY = (51, 51, 51)  # target labels
RED = (255, 0, 0)  # target crosses
DARK_BLUE = (0, 0, 128)  # results
DARK_GREEN = (0, 128, 0)  # pending touches


def has_colour(shot, x0, y0, x1, y1, colour):
    """Whether any pixel of the rectangle [x0, x1) x [y0, y1) has exactly
    this colour."""
    wanted = bytes(colour)
    for y in range(max(y0, 0), min(y1, shot.height)):
        row = shot.data[(y * shot.width) * 3:(y * shot.width + shot.width) * 3]
        start = max(x0, 0) * 3
        while True:
            at = row.find(wanted, start, min(x1, shot.width) * 3)
            if at < 0:
                break
            if at % 3 == 0:
                return True
            start = at + 1
    return False


def line_band(baseline):
    """The rows that a 12-pixel text line with this baseline covers."""
    return baseline - 10, baseline + 3


RESULT = "result"  # dark blue: a header or a result line
PENDING = "pending"  # dark green: a device line or a pending touch


def overlay_lines(shot, monitor, count):
    """For each of the first count text lines of the calibration monitor
    (width, height, x, y): RESULT, PENDING, None when the line is empty, or
    a tuple of both kinds when its band holds both."""
    width, _, x, y = monitor
    found = []
    for number in range(1, count + 1):
        top, bottom = line_band(15 * number)
        kinds = tuple(kind for kind, colour in ((RESULT, DARK_BLUE), (PENDING, DARK_GREEN))
                      if has_colour(shot, x + 15, y + top, x + width, y + bottom, colour))
        found.append(kinds[0] if len(kinds) == 1 else kinds or None)
    return found


def missing_crosses(shot, monitor):
    """The numbers (1 to 5) of the targets whose red cross is not fully
    painted."""
    _, sp = reference.targets(monitor)
    missing = []
    for i, (tx, ty) in enumerate(sp):
        tx, ty = int(tx), int(ty)
        arms = ((tx - 8, ty), (tx + 8, ty), (tx, ty - 8), (tx, ty + 8))
        if any(shot.pixel(px, py) != RED for px, py in arms):
            missing.append(i + 1)
    return missing


def wait_for_overlay(session, app, monitor, lines, what, more=False):
    """Waits until app's calibration monitor shows all five crosses and
    exactly these text lines (a list of RESULT and PENDING), with nothing
    below them unless more; returns that screenshot."""
    wanted = list(lines) + ([] if more else [None])

    def shown():
        shot = session.screenshot()
        seen = overlay_lines(shot, monitor, len(wanted))
        crosses = missing_crosses(shot, monitor)
        if seen == wanted and not crosses:
            return shot
        return False, "lines %s, crosses missing: %s" % (seen, crosses or "none")

    return wait_until(shown, "%s: crosses and lines %s" % (what, lines), watch=(session, app))
