"""A device name that two X input devices share (as touch panels that
register a pointer and a keyboard under one name): the by-name command that
the calibrator prints, pasted into bash as printed, sets the calibration of
the pointer that pressed, through xinput's `pointer:` prefix. The plain name
is refused by xinput.

The second device is a keyboard of X.Org's inputtest driver named after the
core pointer's XTEST device, which presses.
"""

import reference
import xharness
from xharness import CORE_POINTER, IDENTITY, PROPERTY, SIDE_BY_SIDE, TIMEOUT, as_xinput_shows, wait_until


class SharedName(xharness.SessionTestCase):
    def setUp(self):
        self.x = self.session(input_devices=[(CORE_POINTER, "Keyboard")])

        def both_listed():
            named = [d for d in self.x.devices() if d.name == CORE_POINTER]
            return named if len(named) == 2 else (False, named)

        named = wait_until(both_listed, "a pointer and a keyboard called %r" % CORE_POINTER, TIMEOUT, watch=self.x)
        self.assertEqual(sorted(d.use for d in named), ["slave  keyboard", "slave  pointer"])
        (self.pointer,) = [d.id for d in named if d.use == "slave  pointer"]
        (self.keyboard,) = [d.id for d in named if d.use == "slave  keyboard"]
        # The dummy server has no libinput devices: a client creates the property.
        for device in (self.pointer, self.keyboard):
            self.x.set_matrix(device, IDENTITY)

    def test_the_by_name_command_sets_the_pointer_and_the_plain_name_is_refused(self):
        app, _ = self.x.start_calibrator()
        _, targets = reference.targets(SIDE_BY_SIDE[1])
        for tx, ty in targets:
            self.x.press(int(tx) + 7, int(ty) - 5)
        lines = app.wait_for_stdout_lines(11)
        by_name, numbers = lines[8], lines[9]
        self.assertEqual(by_name, 'xinput set-float-prop "pointer:%s" "%s" \\' % (CORE_POINTER, PROPERTY))
        wanted = as_xinput_shows(numbers.split())
        self.assertNotEqual(wanted, as_xinput_shows(IDENTITY))

        done = self.x.paste_into_bash(by_name + "\n" + numbers + "\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((self.x.matrix(self.pointer), self.x.matrix(self.keyboard)),
                         (wanted, as_xinput_shows(IDENTITY)))

        # Without the prefix xinput cannot tell the two apart and changes neither.
        self.x.set_matrix(self.pointer, IDENTITY)
        plain = by_name.replace('"pointer:', '"', 1)
        done = self.x.paste_into_bash(plain + "\n" + numbers + "\n")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("multiple devices matching", done.stderr)
        self.assertEqual((self.x.matrix(self.pointer), self.x.matrix(self.keyboard)),
                         (as_xinput_shows(IDENTITY), as_xinput_shows(IDENTITY)))


if __name__ == "__main__":
    xharness.main()
