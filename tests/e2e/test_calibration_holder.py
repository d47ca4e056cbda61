"""The device that holds the calibration: the X.Org libinput driver gives a
pen display two X devices, the parent (listed as a slave keyboard), which
holds "libinput Calibration Matrix" and its "… Default", and the pen's tool
device, a pointer that every press comes from and that has no such property.
Both have the kernel device's "Device Node".

Here X.Org's inputtest driver stands in for them: a Touch device is the tool,
a Keyboard the parent, and a client gives them what the driver would (the
node, the parent's two properties, its calibration in place). The tool
touches the targets; the printed commands, pasted into bash with the real
xinput, set the parent's matrix and leave the tool's alone, and the printed
matrix includes the parent's calibration in place. Also when a client has
created the property on the tool before (pasting the commands of a program
that addressed the tool): the driver's property wins.
"""

import os
import struct

import inputtest
import reference
import xharness
from xharness import IDENTITY, PROPERTY, SIDE_BY_SIDE, as_xinput_shows

TOOL = "Example Pen Display Pen (0)"
NODE = "/dev/input/event5"
# The parent's calibration in place, from an earlier calibration.
IN_PLACE = ["1.0104166", "0.0", "-0.0028645833", "0.0", "0.99074072", "0.0041666667", "0.0", "0.0", "1.0"]


def as_floats(numbers):
    return [struct.unpack("f", struct.pack("f", float(v)))[0] for v in numbers]


class PenDisplay(xharness.SessionTestCase):
    def run_case(self, parent_name, by_name_word, tool_has_property):
        x = self.session(SIDE_BY_SIDE, input_devices=[(TOOL, "Touch"), (parent_name, "Keyboard")],
                         calibration_property=tool_has_property)
        tool = inputtest.wait_for_device(x, TOOL)
        parent = inputtest.wait_for_device(x, parent_name)
        for device in (tool, parent):
            x.run([os.environ["XPRESS"], "device-node", str(device), NODE])
        x.set_matrix(parent, IN_PLACE)
        x.run(["xinput", "set-prop", "--type=float", "--format=32", str(parent), PROPERTY + " Default"] + IDENTITY)

        panel = inputtest.TouchPanel(x.input_socket(TOOL))
        self.addCleanup(panel.close)
        _, targets = reference.targets(SIDE_BY_SIDE[1])
        touches = [(round(tx) + 6, round(ty) - 3) for tx, ty in targets]
        app, _ = x.start_calibrator()
        # The tool gets its stray property (the harness's) only as the calibrator starts.
        tool_before = x.matrix(tool)
        self.assertEqual(tool_before is not None, tool_has_property)
        panel.taps([inputtest.device_units(t, IDENTITY, (3840, 1080)) for t in touches])
        lines = app.wait_for_stdout_lines(11)

        # Where the tool's taps landed, as GDK reports them: whole pixels, near the touches.
        landed = [(float(round(tx)), float(round(ty))) for tx, ty in touches]
        current = as_floats(IN_PLACE)
        expected = reference.report_block(SIDE_BY_SIDE, 1, landed, parent, parent_name,
                                          current=[current[0:3], current[3:6], current[6:9]])[0]
        expected[8] = 'xinput set-float-prop %s "%s" \\' % (by_name_word, PROPERTY)
        self.assertEqual(lines[5:10], expected[5:10], app.describe())
        self.assertEqual(app.stderr_lines, [])

        wanted = as_xinput_shows(lines[7].split())
        for command in (lines[6:8], lines[8:10]):
            x.set_matrix(parent, IN_PLACE)
            done = x.paste_into_bash("\n".join(command) + "\n")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual((x.matrix(parent), x.matrix(tool)), (wanted, tool_before), command[0])

    def test_the_parent_is_addressed_by_id_and_name(self):
        self.run_case("Example Pen Display", '"Example Pen Display"', tool_has_property=False)

    def test_a_parent_named_by_digits_is_named_as_a_keyboard(self):
        self.run_case("4711", '"keyboard:4711"', tool_has_property=False)

    def test_a_property_a_client_created_on_the_tool_does_not_take_the_commands(self):
        self.run_case("Example Pen Display", '"Example Pen Display"', tool_has_property=True)


if __name__ == "__main__":
    xharness.main()
