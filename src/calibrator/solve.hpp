#pragma once

#include "calibrator/calibrator_state.hpp"
#include "calibrator/report.hpp"
#include "matrix/matrix.hpp"

namespace ostrevan {

// Where the calibration monitor's corner lies, in fractions of the desktop's width and height.
struct DesktopOffset {
    double dx;
    double dy;
};
DesktopOffset desktop_offset(const Rect& monitor_geometry, Size screen_size);

// The averaged pixel matrix `c` rewritten as a libinput calibration matrix for the whole desktop.
Matrix normalised(Matrix c, DesktopOffset offset, Size screen_size);

// Fits the calibration of one completed set of five touches, printing the report through
// `print` as it goes. Throws the matrix inverse's "float division by zero" when a triple of
// touches cannot be inverted; the lines printed up to then stay printed.
ResultRecord solve(const TouchList& tp, const DeviceRecord& device, const CalibrationMonitor& monitor, Size screen_size,
                   const LineSink& print);

// Solves the device's completed set and appends the result to MATRICES[did].
void calculate(CalibratorState& state, const TouchList& tp, DeviceId did, const LineSink& print);

}  // namespace ostrevan
