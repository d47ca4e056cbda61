#pragma once
// What standard error says beside the report of a completed set, when its result cannot take
// effect as printed. Each is one line, without the newline.

#include <string>
#include <vector>

#include "calibrator/device_record.hpp"
#include "calibrator/geometry.hpp"
#include "matrix/matrix3.hpp"

namespace ostrevan {

// No X input device holds "libinput Calibration Matrix" for the pressing device (another driver
// than libinput's): setting it changes nothing, and only a udev rule reaches libinput.
std::string no_calibration_holder_note(const DeviceRecord& pressing);

// Whether the rectangle that a device of mapping M covers, its corners through M and then
// S = diag(root), rounded to whole pixels, holds desktop that no monitor shows. X moves a touch
// there onto a monitor's edge, so touches that should land there land elsewhere whatever the
// calibration.
bool covers_unshown_desktop(const Matrix3& mapping, Size root, const std::vector<Rect>& monitors);

// The advice for such a device: map it to its monitor, the RandR output `output`, and calibrate
// again.
std::string unshown_desktop_note(DeviceId did, const std::string& output);

}  // namespace ostrevan
