"""Load: thousands of presses from four devices taking turns, in one run of
the calibrator. Every completed set must come out as its exact block, in
the order of the presses that completed it; the program must stay lean and
end cleanly.

The run counts OSTREVAN_LOAD_PRESSES presses (default 10,000: 2,000 sets),
in the plain build and in the sanitizer build alike. Either way the program
must end with status 0 and nothing on standard error, so under the
sanitizers (OSTREVAN_SANITIZED=1) any sanitizer report fails the run, the
leak report that the program prints when it ends included. The bound on
resident memory applies only without them: a sanitized program keeps freed
memory in quarantine, so its resident size says nothing about leaks there
(LeakSanitizer does)."""

import os
import random
import subprocess

import reference
import screen_check
import xharness
from screen_check import RESULT
from xharness import CORE_POINTER, REACTION, SIDE_BY_SIDE

PRESSES = int(os.environ.get("OSTREVAN_LOAD_PRESSES", "10000"))
SANITIZED = os.environ.get("OSTREVAN_SANITIZED") == "1"
DEVICES = 4
ROUND = DEVICES * 5  # presses that complete one set of every device
IN_FLIGHT = 3  # rounds sent ahead of the report
WARM_UP = 0.1  # share of the run after which the memory is first measured
# What the program's resident memory may grow by between the end of the
# warm-up and the end of the run: the 2,000 results it keeps take well under
# a megabyte; a leak of a few hundred bytes per press would show.
RSS_GROWTH_LIMIT_KB = 4 * 1024
CALIBRATION_MONITOR = SIDE_BY_SIDE[1]


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise LookupError("no VmRSS for process %d" % pid)


def sets_of_touches(rounds, seed=20240611):
    """For every round, each device's five touches: the targets moved by an
    offset of the set's own and a little scatter, all in whole pixels."""
    rng = random.Random(seed)
    _, targets = reference.targets(CALIBRATION_MONITOR)
    plan = []
    for _ in range(rounds):
        plan.append([])
        for _ in range(DEVICES):
            ox, oy = rng.randint(-20, 20), rng.randint(-20, 20)
            plan[-1].append([(float(round(tx) + ox + rng.randint(-3, 3)), float(round(ty) + oy + rng.randint(-3, 3)))
                             for tx, ty in targets])
    return plan


class Load(xharness.SessionTestCase):
    def test_interleaved_presses_of_four_devices(self):
        self.assertEqual(PRESSES % ROUND, 0, "OSTREVAN_LOAD_PRESSES must be a multiple of %d" % ROUND)
        rounds = PRESSES // ROUND
        # Four master pointers, fast: no window manager grabs in their way.
        x = self.session()
        app, windows = x.start_calibrator()

        masters = [x.device_id("Virtual core pointer")] + [x.create_master("Load %d" % d)[0] for d in range(1, DEVICES)]
        names = [CORE_POINTER] + ["Load %d XTEST pointer" % d for d in range(1, DEVICES)]
        ids = [x.device_id(name) for name in names]
        plan = sets_of_touches(rounds)

        # One helper clicks them all, in order, as fast as the program takes
        # them; a few rounds ahead of the report keep both sides busy.
        helper = subprocess.Popen([os.environ["XPRESS"], "presses"], env=x.env(), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(helper.kill)
        rss = {}
        for r, touches in enumerate(plan):
            if r >= IN_FLIGHT:
                app.wait_for_stdout_lines(11 * DEVICES * (r - IN_FLIGHT + 1))
            if r == int(rounds * WARM_UP):
                rss["warm"] = resident_kb(app.pid)
            lines = ["%d %d %d\n" % (tx, ty, masters[d]) for i in range(5) for d in range(DEVICES)
                     for tx, ty in [touches[d][i]]]
            helper.stdin.write("".join(lines).encode())
            helper.stdin.flush()
        out, err = helper.communicate(timeout=REACTION)  # closes its input: no more presses
        self.assertEqual((helper.returncode, out), (0, b"done %d\n" % PRESSES), err)

        sets = rounds * DEVICES
        report = app.wait_for_stdout_lines(11 * sets)
        rss["end"] = resident_kb(app.pid)
        for r, touches in enumerate(plan):
            for d in range(DEVICES):
                n = r * DEVICES + d
                expected, _, _ = reference.report_block(SIDE_BY_SIDE, 1, touches[d], ids[d], names[d])
                if report[11 * n:11 * n + 11] != expected:
                    self.assertEqual(report[11 * n:11 * n + 11], expected,
                                     "set %d (device %s, touches %s)" % (n + 1, names[d], touches[d]))
        self.assertEqual(len(app.stdout_lines), 11 * sets, "lines after the last block")
        # Still drawing: the headers and results, as far as the monitor reaches.
        overlay = DEVICES + sets
        screen_check.wait_for_overlay(x, app, CALIBRATION_MONITOR, [RESULT] * min(overlay, 70), "after the load",
                                      more=overlay > 70)

        x.close(windows[0])
        status = app.wait()
        print("%d presses, %d sets; resident memory %d kB after the warm-up, %d kB at the end%s"
              % (PRESSES, sets, rss["warm"], rss["end"], " (sanitized)" if SANITIZED else ""))
        self.assertEqual((status, app.stderr_lines), (0, []), "status and standard error at the end")
        if not SANITIZED:
            self.assertLess(rss["end"] - rss["warm"], RSS_GROWTH_LIMIT_KB, "resident memory growth, kB")


if __name__ == "__main__":
    xharness.main()
