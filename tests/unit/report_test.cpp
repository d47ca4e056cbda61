/*
 * Pins the exact text of the report: the matrix numbers, the progress and accuracy lines, the
 * xinput commands by id and by name, and the udev rule. The texts are meant for a shell, xinput or
 * udev, so quoting, prefixes and spacing are compared character by character. Most tests pass a
 * ready matrix text to the line builders, which put it in unchanged.
 */
#include "calibrator/report.hpp"

#include <gtest/gtest.h>

namespace ostrevan {
namespace {

const std::string worked_matrix =
    "1.0000000000 0.0000000000 -0.0020833333 0.0000000000 1.0000000000 0.0037037037 0.0000000000 0.0000000000 "
    "1.0000000000";

TEST(Report, MatrixTextIsNineFixedTenNumbers) {
    // A shift of -8/3840 gives -0.0020833333 and one of 4/1080 gives 0.0037037037.
    EXPECT_EQ(matrix_text({1, 0, -8 * (1 / 3840.0), 0, 1, 4 * (1 / 1080.0), 0, 0, 1}), worked_matrix);
    // A tiny negative number keeps its sign when it rounds to zero, and 0.00000000005 rounds up in
    // the tenth decimal while half of it vanishes.
    EXPECT_EQ(matrix_text({-1e-17, 0.00000000005, 0.000000000025, 1, 1, 1, 1, 1, 1}),
              "-0.0000000000 0.0000000001 0.0000000000 1.0000000000 1.0000000000 1.0000000000 1.0000000000 "
              "1.0000000000 1.0000000000");
}

TEST(Report, ProgressAndAccuracyLines) {
    EXPECT_EQ(offsets_line(0.5, 0.0), "0.5 0.0");
    // These lines keep all the digits of the double, unlike the ten fixed decimals of the matrix;
    // whole values still end in ".0".
    EXPECT_EQ(offsets_line(0.0, 0.5934065934065934), "0.0 0.5934065934065934");
    EXPECT_EQ(accuracy_line(2.5), "# Accuracy: 2.5");
    EXPECT_EQ(accuracy_line(0.0), "# Accuracy: 0.0");
    EXPECT_EQ(accuracy_line(4.547473508864641e-13), "# Accuracy: 4.547473508864641e-13");
}

TEST(Report, XinputCommandsEndTheirFirstLineInABackslash) {
    // The backslash has to be the last character of its line, or the shell would not join the
    // matrix to the command.
    EXPECT_EQ(
        xinput_by_id_lines(12, worked_matrix),
        (std::vector<std::string>{"xinput set-float-prop 12 \"libinput Calibration Matrix\" \\", " " + worked_matrix}));
    // With only an id and a name given, the name stands without a prefix.
    EXPECT_EQ(
        xinput_by_name_lines({12, "Example Touch Panel"}, worked_matrix),
        (std::vector<std::string>{"xinput set-float-prop \"Example Touch Panel\" \"libinput Calibration Matrix\" \\",
                                  " " + worked_matrix}));
}

TEST(Report, TheByNameCommandAddressesOnlyThatDevice) {
    // What xinput would take for something else gets the prefix of the device's kind: a name
    // another device has too, digits alone (a device id to xinput, the empty name too), and
    // names that begin with a kind prefix of their own. A pen display's parent, which holds its
    // calibration, is a keyboard to xinput; a floating slave is found by no prefix.
    const auto pointer = DeviceUse::slave_pointer;
    const auto keyboard = DeviceUse::slave_keyboard;
    const struct {
        std::string name;
        DeviceUse use;
        // True when another device has the same name, which makes the bare name ambiguous.
        bool shared;
        // The expected argument with its shell quoting. The prefix goes on before quoting:
        // "Pen!$X" becomes pointer:Pen!$X, then the ! moves into single quotes and the $ gets a
        // backslash.
        const char* word;
    } cases[] = {
        {"Example Touch Panel", pointer, false, "\"Example Touch Panel\""},
        {"Example Touch Panel", pointer, true, "\"pointer:Example Touch Panel\""},
        {"12", pointer, false, "\"pointer:12\""},
        {"007", pointer, false, "\"pointer:007\""},
        {"", pointer, false, "\"pointer:\""},
        {"12 ", pointer, false, "\"12 \""},
        {"-12", pointer, false, "\"-12\""},
        {"pointer:Foo", pointer, false, "\"pointer:pointer:Foo\""},
        {"keyboard:Foo", pointer, false, "\"pointer:keyboard:Foo\""},
        {"Pointer:Foo", pointer, false, "\"Pointer:Foo\""},
        {"pointer", pointer, false, "\"pointer\""},
        {"Pen!$X", pointer, true, "\"pointer:Pen\"'!'\"\\$X\""},
        {"Example Pen Display", keyboard, false, "\"Example Pen Display\""},
        {"Example Pen Display", keyboard, true, "\"keyboard:Example Pen Display\""},
        {"Example Pen Display", DeviceUse::master_keyboard, true, "\"keyboard:Example Pen Display\""},
        {"12", keyboard, false, "\"keyboard:12\""},
        {"pointer:Foo", keyboard, false, "\"keyboard:pointer:Foo\""},
        {"Example Pen Display", DeviceUse::floating_slave, true, "\"Example Pen Display\""},
    };
    // Near misses stay bare: "12 " and "-12" are not digits alone, "Pointer:Foo" differs in case,
    // and "pointer" lacks the colon. A floating slave stays bare even when its name is shared.
    for (const auto& c : cases) {
        // The id 9 must not turn up in the command, which names the device by its word alone.
        const CommandDevice device{9, c.name, c.use, c.shared};
        EXPECT_EQ(xinput_by_name_lines(device, "M"),
                  (std::vector<std::string>{
                      "xinput set-float-prop " + std::string(c.word) + " \"libinput Calibration Matrix\" \\", " M"}))
            << "name \"" << c.name << "\", use " << int(c.use) << ", shared " << c.shared;
    }
}

TEST(Report, UdevRuleNamesTheVendorAndProduct) {
    EXPECT_EQ(udev_rule_line({"Example Touch Panel", "0a1b", "2c3d", 12}, worked_matrix),
              "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ATTRS{id/vendor}==\"0a1b\", "
              "ATTRS{id/product}==\"2c3d\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" +
                  worked_matrix + "\"");
    // Absent ids are written as the word None, and the rule is still produced.
    EXPECT_EQ(udev_rule_line({"XTEST", std::nullopt, std::nullopt, 4}, "M"),
              "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ATTRS{id/vendor}==\"None\", "
              "ATTRS{id/product}==\"None\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"M\"");
}

}  // namespace
}  // namespace ostrevan
