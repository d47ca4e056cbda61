#pragma once

#include "calibrator/calibrator_state.hpp"
#include "calibrator/report.hpp"

namespace ostrevan {

// Fits the calibration of one completed set of five touches, printing the report through
// `print` as it goes. Throws the matrix inverse's "float division by zero" when a triple of
// touches cannot be inverted; the lines printed up to then stay printed.
ResultRecord solve(const TouchList& tp, const DeviceRecord& device, const CalibrationMonitor& monitor,
                   Size screen_size, const LineSink& print);

// Solves the device's completed set and appends the result to MATRICES[did].
void calculate(CalibratorState& state, const TouchList& tp, DeviceId did, const LineSink& print);

}  // namespace ostrevan
