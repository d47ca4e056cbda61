"""An independent reference for what the calibrator prints, written with
Python's floats (IEEE doubles, no fused multiply-add) and Python's own number
texts: repr() is the shortest text that reads back, "%.10f" the fixed form.

Given the monitor layout and the five touch points of a set, report_block()
returns the eleven lines the program must print for it.
"""

import itertools
import math

TRIPLES = [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)]


class ZeroPivot(ArithmeticError):
    pass


def targets(monitor, a=8):
    """The five target points of a monitor (width, height, x, y), in monitor
    and in desktop coordinates."""
    sw, sh, x, y = monitor
    dw, dh = sw / a, sh / a
    mp = [(dw, dh), (sw - dw, dh), (sw - dw, sh - dh), (dw, sh - dh), (sw / 2, sh / 2)]
    return mp, [(px + x, py + y) for px, py in mp]


def screen_size(monitors):
    x0 = min(m[2] for m in monitors)
    y0 = min(m[3] for m in monitors)
    x1 = max(m[2] + m[0] for m in monitors)
    y1 = max(m[3] + m[1] for m in monitors)
    return x1 - x0, y1 - y0


def columns(points, triple):
    return [[points[i][0] for i in triple], [points[i][1] for i in triple], [1, 1, 1]]


def product(left, right):
    result = []
    for row in left:
        out = []
        for k in range(len(right[0])):
            total = 0
            for j in range(min(len(row), len(right))):
                total = total + row[j] * right[j][k]
            out.append(total)
        result.append(out)
    return result


def inverse(matrix):
    n = len(matrix)
    w = [list(row) for row in matrix]
    v = [[1 if i == j else 0 for j in range(n)] for i in range(n)]
    for p in range(n):
        q = w[p][p]
        if q == 0:
            raise ZeroPivot("float division by zero")
        scaler = 1.0 / q
        for j in range(n):
            w[p][j] = w[p][j] * scaler
            v[p][j] = v[p][j] * scaler
        for r in list(range(p)) + list(range(p + 1, n)):
            c = w[r][p]
            for j in range(n):
                w[r][j] = w[r][j] - c * w[p][j]
                v[r][j] = v[r][j] - c * v[p][j]
    return v


def miss(fit, sp, touches, triple):
    """The largest distance, in desktop pixels, between where fit puts a
    touch of the triple and its target; nan counts as infinitely far."""
    largest = 0.0
    for i in triple:
        x = fit[0][0] * touches[i][0] + fit[0][1] * touches[i][1] + fit[0][2]
        y = fit[1][0] * touches[i][0] + fit[1][1] * touches[i][1] + fit[1][2]
        distance = math.hypot(x - sp[i][0], y - sp[i][1])
        if math.isnan(distance):
            return math.inf
        largest = max(largest, distance)
    return largest


def triple_matrix(sp, touches, triple):
    """The fit of one triple: target columns times the inverse of the touch
    columns, the same map in exact arithmetic whatever the order of the
    triple's points. The orders are tried in lexicographic order, the given
    one first; the first whose fit misses by at most 0.001 px is taken, else
    the one with the smallest miss (the first of equals). Raises the first
    order's ZeroPivot when every order meets one."""
    failure = None
    closest = None
    for order in itertools.permutations(triple):
        try:
            fit = product(columns(sp, order), inverse(columns(touches, order)))
        except ZeroPivot as error:
            failure = failure or error
            continue
        fit_miss = miss(fit, sp, touches, triple)
        if fit_miss <= 0.001:
            return fit
        if closest is None or fit_miss < closest[0]:
            closest = (fit_miss, fit)
    if closest is None:
        raise failure
    return closest[1]


def inverse_with_pivoting(matrix):
    """Gauss-Jordan with partial pivoting: in each column the row with the
    largest magnitude from the diagonal down (the first of equals) becomes
    the pivot row. Raises ZeroPivot for a singular matrix."""
    n = len(matrix)
    w = [list(row) for row in matrix]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for p in range(n):
        best = p
        for r in range(p + 1, n):
            if abs(w[r][p]) > abs(w[best][p]):
                best = r
        if w[best][p] == 0:
            raise ZeroPivot("singular coordinate transformation matrix")
        w[p], w[best] = w[best], w[p]
        v[p], v[best] = v[best], v[p]
        scaler = 1.0 / w[p][p]
        w[p] = [e * scaler for e in w[p]]
        v[p] = [e * scaler for e in v[p]]
        for r in range(n):
            if r == p:
                continue
            c = w[r][p]
            w[r] = [a - c * b for a, b in zip(w[r], w[p])]
            v[r] = [a - c * b for a, b in zip(v[r], v[p])]
    return v


IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]


def calibration(c, sw, sh, ctm=IDENTITY, current=IDENTITY):
    """libinput's matrix for the pixel matrix c (desktop pixels) of a device
    that the X server maps through ctm (3x3, row by row) and libinput through
    current: the server shows a device position u at S·ctm·current·u,
    S = diag(sw, sh, 1), so the matrix is (S·ctm)^-1 · c · (S·ctm) · current.
    S^-1 · c · S is formed element by element, the third row left as it is;
    the mapping and the current matrix take part only when they are not the
    identity."""
    n = [list(row) for row in c]
    n[0][1] = n[0][1] * (sh / sw)
    n[0][2] = n[0][2] * (1 / sw)
    n[1][0] = n[1][0] * (sw / sh)
    n[1][2] = n[1][2] * (1 / sh)
    if any(ctm[i][j] != IDENTITY[i][j] for i in range(3) for j in range(3)):
        m = [[float(e) for e in row] for row in ctm]
        n = product(product(inverse_with_pivoting(m), n), m)
    if any(current[i][j] != IDENTITY[i][j] for i in range(3) for j in range(3)):
        n = product(n, [[float(e) for e in row] for row in current])
    return n


def matrix_line(m):
    return "[" + ", ".join("(" + ", ".join(repr(e) for e in row) + ")" for row in m) + "]"


def shell_word(name):
    word = ""
    for ch in name:
        if ch in '"\\$`':
            word += "\\" + ch
        elif ch == "!":
            word += "\"'!'\""
        else:
            word += ch
    return '"' + word + '"'


def report_block(monitors, calibration_index, touches, did, name, vid=None, pid=None, ctm=IDENTITY,
                 current=IDENTITY):
    """The lines of one successful solve for a device that the X server maps
    through ctm and libinput through current; raises ZeroPivot (after which only the lines in the
    exception's `printed` attribute were due) when a touch matrix or ctm
    cannot be inverted."""
    monitor = monitors[calibration_index]
    _, sp = targets(monitor)
    lines = []
    triple_matrices = []
    for triple in TRIPLES:
        s = columns(sp, triple)
        lines.append(matrix_line(s))
        try:
            triple_matrices.append(triple_matrix(sp, touches, triple))
        except ZeroPivot as error:
            error.printed = lines
            raise
    total = triple_matrices[0]
    for m in triple_matrices[1:]:
        total = [[a + b for a, b in zip(ra, rb)] for ra, rb in zip(total, m)]
    c = [[e / 4 for e in row] for row in total]
    cp5 = product(c, [[touches[4][0]], [touches[4][1]], [1]])
    sw, sh = screen_size(monitors)
    dx, dy = monitor[2] / sw, monitor[3] / sh
    lines.append(repr(dx) + " " + repr(dy))
    try:
        result = calibration(c, sw, sh, ctm, current)
    except ZeroPivot as error:
        error.printed = lines
        raise
    delta = ((cp5[0][0] - sp[4][0]) ** 2.0 + (cp5[1][0] - sp[4][1]) ** 2.0) ** 0.5
    text = " ".join("%.10f" % e for row in result for e in row)
    lines.append("# Accuracy: " + repr(delta))
    lines.append('xinput set-float-prop %d "libinput Calibration Matrix" \\' % did)
    lines.append(" " + text)
    lines.append('xinput set-float-prop %s "libinput Calibration Matrix" \\' % shell_word(name))
    lines.append(" " + text)
    lines.append(
        'ACTION=="add|change", KERNEL=="event[0-9]*", ATTRS{id/vendor}=="%s", '
        'ATTRS{id/product}=="%s", ENV{LIBINPUT_CALIBRATION_MATRIX}="%s"'
        % (vid or "None", pid or "None", text))
    return lines, delta, text
