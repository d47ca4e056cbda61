#pragma once
// The lines of a calibration report, each without its newline. What the user pastes into a
// shell or a udev rules file comes from here, so every character counts. One block per completed
// set of touches (report_block), in this order:
//
//   the target matrix of each corner triple (target_matrix_line), made by the fit before it
//       inverts that triple's touches, so that a set that cannot be fitted shows how far it got;
//   the desktop offsets of the calibration monitor (offsets_line), made by the fit before the
//       device's mapping is inverted;
//   the result (result_lines): the accuracy, both xinput commands and the udev rule.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calibrator/device_choice.hpp"
#include "calibrator/device_record.hpp"
#include "calibrator/solve.hpp"
#include "matrix/matrix.hpp"

namespace ostrevan {

// A triple's target points as homogeneous columns, in the matrix's own text form.
std::string target_matrix_line(const Matrix& targets);

// The nine calibration numbers, row by row, in fixed-ten form joined by single spaces.
std::string matrix_text(const std::array<double, 9>& nine_numbers);

std::string offsets_line(double dx, double dy);
std::string accuracy_line(double accuracy);

// `name` as one word for sh, bash and zsh, between double quotes: a backslash before each
// double quote, backslash, dollar sign and backquote; each ! outside the double quotes, since
// interactive bash and zsh expand ! even inside them; and control characters (C0, DEL and C1)
// as printf substitutions with octal escapes, so that the command is printable text.
std::string shell_quoted_name(std::string_view name);

// The name by which xinput finds exactly this device. xinput takes an argument made of digits
// alone (the empty one too) for a device id, reads a leading "pointer:" or "keyboard:" as the
// kind of device wanted, and refuses a name that several devices share. With "pointer:" in
// front it looks only at pointers (master or slave) of the name that follows, with "keyboard:"
// only at keyboards; so the prefix of the device's kind goes before such names, and before a
// shared one. A floating slave is neither to xinput, and is found by its plain name only.
std::string xinput_device_name(const CommandDevice& device);

// The two-line xinput commands that set the libinput calibration matrix, by device id and by
// device name.
std::vector<std::string> xinput_by_id_lines(DeviceId did, const std::string& matrix);
std::vector<std::string> xinput_by_name_lines(const CommandDevice& device, const std::string& matrix);

// The udev rule that sets the matrix for the device's vendor and product id. It matches the
// input device's sysfs attributes id/vendor and id/product, which hold the ids GDK reports for
// every bus (USB, I2C, Bluetooth, serial); the ID_VENDOR_ID and ID_MODEL_ID that udev derives
// exist for USB devices only.
std::string udev_rule_line(const DeviceRecord& device, const std::string& matrix);

// The end of a report: the accuracy, both xinput commands for `commands`, and the udev rule for
// the ids of `pressing`, the device that made the touches.
std::vector<std::string> result_lines(const DeviceRecord& pressing, const CommandDevice& commands, double accuracy,
                                      const std::string& matrix);

// The whole block of a device's completed set: the fit's progress lines, then, when it gave a
// result, the result lines.
std::vector<std::string> report_block(const Solved& solved, const DeviceRecord& pressing,
                                      const CommandDevice& commands);

}  // namespace ostrevan
