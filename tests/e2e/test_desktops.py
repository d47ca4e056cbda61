"""Desktops as users have them: a bare X session without a window manager,
input devices that go away while the calibrator runs, and a monitor layout
that changes after it has started."""

import os
import subprocess

import reference
import screen_check
import xharness
from screen_check import PENDING, RESULT
from xharness import CORE_POINTER, SIDE_BY_SIDE, wait_until

BESIDE_AND_BELOW = [(1920, 1080, 0, 0), (1366, 768, 0, 1080)]

# Loops of presses arriving while their master pointer is removed. Without
# protection the program ended within the first three loops of every run.
REMOVAL_RACES = 20
RACE_PRESSES = 200  # presses sent in each loop; the master goes after the first quarter


def touches_near_targets(monitor, offset=(0, 0)):
    """Whole-pixel presses near a monitor's five targets, desktop pixels."""
    _, sp = reference.targets(monitor)
    return [(float(round(x) + offset[0]), float(round(y) + offset[1])) for x, y in sp]


class Desktop(xharness.SessionTestCase):
    def assert_block(self, x, app, layout, touches, device, first_line=0):
        expected = reference.report_block(layout, 1, touches, x.device_id(device), device)[0]
        self.assertEqual(app.wait_for_stdout_lines(first_line + 11)[first_line:], expected)
        return expected


class WithoutAWindowManager(Desktop):
    def test_the_windows_cover_their_monitors_and_a_set_is_reported(self):
        for layout in (SIDE_BY_SIDE, BESIDE_AND_BELOW):
            with self.subTest(layout=layout):
                x = self.session(layout, window_manager=False)
                # Waits for every window at its monitor's geometry, painted to its corners.
                app, windows = x.start_calibrator()
                touches = touches_near_targets(layout[1], offset=(3, -2))
                x.press_all(touches)
                self.assert_block(x, app, layout, touches, CORE_POINTER)
                screen_check.wait_for_overlay(x, app, layout[1], [RESULT, RESULT], "the result")
                x.close(windows[1])
                self.assertEqual(app.wait(), 0)
                self.assertEqual(app.stderr_lines, [])


class DevicesThatGoAway(Desktop):
    def test_a_removed_master_takes_its_pending_touches_and_the_next_one_with_its_id_starts_afresh(self):
        x = self.session()
        app, _ = x.start_calibrator()
        calibration = SIDE_BY_SIDE[1]
        master, slave = x.create_master("Gone")
        x.press_all(touches_near_targets(calibration, offset=(60, 40))[:3], master=master)
        screen_check.wait_for_overlay(x, app, calibration, [PENDING] * 4, "three pending touches")

        x.run(["xinput", "remove-master", str(master)])
        screen_check.wait_for_overlay(x, app, calibration, [], "the pending touches gone with their device")

        # X hands out the lowest free ids, so a new master soon gets the old slave's.
        for attempt in range(1, 11):
            master, reused = x.create_master("New %d" % attempt)
            if reused == slave:
                break
        self.assertEqual(reused, slave, "no new master got device id %d back" % slave)
        touches = touches_near_targets(calibration)
        x.press_all(touches, master=master)
        block = self.assert_block(x, app, SIDE_BY_SIDE, touches, "New %d XTEST pointer" % attempt)
        self.assertLess(float(block[5].split(": ")[1]), 1e-6, block[5])
        self.assertEqual(app.stderr_lines, [])

    def running(self, app, race):
        self.assertIsNone(app.process.poll(), "ended in race %d\n%s" % (race + 1, app.describe()))
        return True

    def test_removing_a_master_while_its_presses_arrive_does_not_end_the_program(self):
        x = self.session()
        app, windows = x.start_calibrator()
        calibration = SIDE_BY_SIDE[1]
        targets = touches_near_targets(calibration)
        for loop in range(REMOVAL_RACES):
            master, _ = x.create_master("Race %d" % loop)
            # One connection sends the presses; the master goes while they are on their way, and
            # the sender fails once it has gone.
            sender = subprocess.Popen([os.environ["XPRESS"], "presses"], env=x.env(), stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            presses = ["%d %d %d\n" % (tx, ty, master) for tx, ty in targets] * (RACE_PRESSES // 5)
            quarter = len(presses) // 4
            sender.stdin.write("".join(presses[:quarter]).encode())
            sender.stdin.flush()
            # Once a set of the new master is reported, the program knows it. (A master removed
            # before GDK 3 has taken note of it, its id already handed to the next one, can crash
            # GDK's own bookkeeping, which no program can mend; no user does that.)
            name = '"Race %d XTEST pointer"' % loop
            wait_until(lambda: self.running(app, loop) and any(name in line for line in app.stdout_lines),
                       "a set of %s" % name, watch=app)
            x.run(["xinput", "remove-master", str(master)])
            try:
                sender.stdin.write("".join(presses[quarter:]).encode())
                sender.stdin.close()
            except BrokenPipeError:
                pass
            sender.wait(timeout=xharness.REACTION)
            self.running(app, loop)
        # The calibrator still calibrates: a set of a new master after all the races. (Not the core
        # pointer: the sender's last presses, sent after its master had gone, went through it.)
        master, _ = x.create_master("After")
        touches = touches_near_targets(calibration, offset=(2, 2))
        x.press_all(touches, master=master)
        device = "After XTEST pointer"
        expected = reference.report_block(SIDE_BY_SIDE, 1, touches, x.device_id(device), device)[0]
        wait_until(lambda: app.stdout_lines[-11:] == expected or (False, app.stdout_lines[-11:]),
                   "the new master's block at the end", watch=app)
        x.close(windows[0])
        self.assertEqual(app.wait(), 0)
        # Only handler reports: a stray set of the core pointer may hold one target twice and not
        # solve, and a set completed by a master's pointer that had gone by then has no device
        # holding its calibration. No X error, no warning.
        self.assertEqual([line for line in app.stderr_lines
                          if "float division by zero" not in line and "no X input device holds" not in line], [])


class LayoutChangedAfterStart(Desktop):
    MESSAGE = ("ostrevan: the monitor layout changed after start; restart ostrevan to calibrate on the new"
               " layout")

    def test_it_is_said_once_and_the_layout_read_at_start_stays_in_use(self):
        x = self.session()
        app, windows = x.start_calibrator()
        calibration = SIDE_BY_SIDE[1]
        device = x.device_id(CORE_POINTER)

        def xrandr(*args):
            x.run(["xrandr"] + list(args))
            # The server refreshes its monitor list, which GDK reads, on a full query.
            x.run(["xrandr", "-q"])
            return x.run(["xrandr", "--listmonitors"]).stdout.splitlines()[1:]

        def a_set(offset):
            """Presses near the targets; returns the block they must give, on the layout read
            at start."""
            touches = touches_near_targets(calibration, offset)
            x.press_all(touches)
            return reference.report_block(SIDE_BY_SIDE, 1, touches, device, CORE_POINTER)[0]

        # The layout set again as it is: no change.
        xrandr("--output", "DUMMY0", "--mode", "e2e_1920x1080", "--pos", "0x0")
        expected = a_set((1, 1))
        self.assertEqual(app.wait_for_stdout_lines(len(expected)), expected)
        self.assertEqual(app.stderr_lines, [])

        x.run(["xrandr", "--newmode", "e2e_1366x768"] + xharness.mode_line(1366, 768))
        for output in ("DUMMY0", "DUMMY2"):
            x.run(["xrandr", "--addmode", output, "e2e_1366x768"])
        changes = [
            ("a monitor resized", ["--output", "DUMMY0", "--mode", "e2e_1366x768", "--pos", "0x0"], 2),
            ("a monitor added", ["--output", "DUMMY2", "--mode", "e2e_1366x768", "--pos", "0x0"], 3),
            ("a monitor unplugged", ["--output", "DUMMY0", "--off"], 2),
        ]
        for n, (what, args, count) in enumerate(changes, 1):
            with self.subTest(what):
                self.assertEqual(len(xrandr(*args)), count)
                if n == 1:
                    wait_until(lambda: app.stderr_lines or (False, app.describe()), "a message on standard error",
                               watch=app)
                expected += a_set((n + 1, -n))
                self.assertEqual(app.wait_for_stdout_lines(len(expected)), expected)
        x.close(windows[1])
        self.assertEqual(app.wait(), 0)
        self.assertEqual(app.stderr_lines, [self.MESSAGE])


if __name__ == "__main__":
    xharness.main()
