"""Device names that xinput reads as something else: digits alone (xinput
takes them for a device id, the empty name too), and names that begin with
xinput's own "pointer:" or "keyboard:". The by-name command that the
calibrator prints for each, pasted into bash as printed, sets the
calibration of exactly the touch panel that pressed, through the "pointer:"
prefix; the plain name sets another device's, or none.

Every panel is a touch device of X.Org's inputtest driver; a pointer "Foo"
and a keyboard "Baz" make the plain "pointer:Foo" and "keyboard:Baz"
ambiguous, and enough devices exist that the ids 6 and 12 are taken.
"""

import inputtest
import reference
import xharness
from xharness import IDENTITY, PROPERTY, SIDE_BY_SIDE, TIMEOUT, as_xinput_shows, wait_until

PANELS = ["12", "0006", "", "pointer:Foo", "keyboard:Baz"]
OTHERS = [("Foo", "PointerAbsolute"), ("Baz", "Keyboard")]


class NamesXinputMisreads(xharness.SessionTestCase):
    def setUp(self):
        self.x = self.session(input_devices=[(name, "Touch") for name in PANELS] + OTHERS)

        def all_listed():
            devices = self.x.raw_devices()
            return devices if len(devices) >= 4 + len(PANELS) + len(OTHERS) else (False, devices)

        devices = wait_until(all_listed, "every inputtest device", TIMEOUT, watch=self.x)
        self.ids = {name.decode(): did for did, use, name in devices if use == 3 and name.decode() in PANELS}
        self.assertEqual(sorted(self.ids), sorted(PANELS))
        self.everyone = [did for did, _, _ in devices if did > 3]
        self.assertIn(6, self.everyone)
        self.assertIn(12, self.everyone)
        # The dummy server has no libinput devices: a client creates the property.
        for device in self.everyone:
            self.x.set_matrix(device, IDENTITY)

    def matrices(self):
        return {device: self.x.matrix(device) for device in self.everyone}

    def test_each_by_name_command_sets_only_its_own_panel(self):
        app, _ = self.x.start_calibrator()
        _, targets = reference.targets(SIDE_BY_SIDE[1])
        desktop = reference.screen_size(SIDE_BY_SIDE)
        for k, name in enumerate(PANELS):
            with inputtest.TouchPanel(self.x.input_socket(name)) as panel:
                panel.taps([inputtest.device_units((tx + 3, ty - 2), IDENTITY, desktop) for tx, ty in targets])
            app.wait_for_stdout_lines(11 * (k + 1))
        untouched = {device: as_xinput_shows(IDENTITY) for device in self.everyone}
        lines = app.stdout_lines
        for k, name in enumerate(PANELS):
            with self.subTest(name=name):
                by_id, by_name, numbers = lines[11 * k + 6], lines[11 * k + 8], lines[11 * k + 9]
                self.assertEqual(by_id.split()[2], str(self.ids[name]), "the block of panel %r" % name)
                self.assertEqual(by_name, 'xinput set-float-prop "pointer:%s" "%s" \\' % (name, PROPERTY))
                done = self.x.paste_into_bash(by_name + "\n" + numbers + "\n")
                self.assertEqual(done.returncode, 0, done.stderr)
                expected = dict(untouched)
                expected[self.ids[name]] = as_xinput_shows(numbers.split())
                self.assertEqual(self.matrices(), expected)
                self.x.set_matrix(self.ids[name], IDENTITY)

                # The plain name reaches another device, or none.
                plain = by_name.replace('"pointer:', '"', 1)
                self.x.paste_into_bash(plain + "\n" + numbers + "\n")
                self.assertEqual(self.matrices()[self.ids[name]], as_xinput_shows(IDENTITY), plain)
                for device in self.everyone:
                    self.x.set_matrix(device, IDENTITY)


if __name__ == "__main__":
    xharness.main()
