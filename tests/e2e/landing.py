"""Where a panel on the calibration monitor reports a finger on each of the
five targets, and how far from the targets presses land.

The panel lies on the calibration monitor and misreports by a known error:
an affine map, in fractions of the panel, from where the finger is to what
the panel reports. X then maps the report over the whole root window or
onto one monitor, as the device's mapping says.
"""

import math

import reference


def panel_error(name, width, height):
    """The affine map (3x3, row by row) of the error called name, for a
    panel of width x height pixels."""
    right, up = 8 / width, -4 / height  # 8 pixels right of and 4 above the finger
    errors = {
        "exact": [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
        "offset": [[1, 0, right], [0, 1, up], [0, 0, 1]],
        # 4 % too wide and 3 % too short about the panel's centre, and the offset.
        "scaled": [[1.04, 0, 0.5 - 0.52 + right], [0, 0.97, 0.5 - 0.485 + up], [0, 0, 1]],
        # Mounted a quarter turn off: its x axis runs up the monitor, its y axis rightwards.
        "quarter turn": [[0, -1, 1], [1, 0, 0], [0, 0, 1]],
        # Mounted upside down: it reports mirrored positions.
        "upside down": [[-1, 0, 1], [0, -1, 1], [0, 0, 1]],
    }
    return errors[name]


def apply(matrix, point):
    (column,) = zip(*reference.product(matrix, [[point[0]], [point[1]], [1]]))
    return column[0], column[1]


def reported(error, monitor, points):
    """What the panel, lying on monitor (a Monitor), reports for a finger at
    each of points (desktop pixels): fractions of its range."""
    return [apply(error, ((px - monitor.x) / monitor.width, (py - monitor.y) / monitor.height))
            for px, py in points]


def distance(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def worst(landings, targets):
    """The largest distance of a landing from its target."""
    return max(distance(landed, target) for landed, target in zip(landings, targets))
