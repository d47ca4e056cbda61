#pragma once

#include "calibrator/calibrator_state.hpp"
#include "calibrator/coordinate_transform.hpp"
#include "calibrator/report.hpp"
#include "matrix/matrix.hpp"

namespace ostrevan {

// Where the calibration monitor's corner lies, in fractions of the desktop's width and height.
struct DesktopOffset {
    double dx;
    double dy;
};
DesktopOffset desktop_offset(const Rect& monitor_geometry, Size screen_size);

// The averaged pixel matrix `c` (desktop pixels) rewritten between fractions of the desktop's
// width and height; the third row stays as it is.
Matrix normalised(Matrix c, Size screen_size);

// The nine numbers of libinput's calibration matrix, row by row, for the pixel matrix of a
// device that the X server maps through `ctm`. Throws UnusableTransform when `ctm` cannot be
// inverted.
std::vector<Number> calibration_numbers(const Matrix& pixel_matrix, Size screen_size, const CoordinateTransform& ctm);

// Fits the calibration of one completed set of five touches of a device that the X server maps
// through `ctm`, printing the report through `print` as it goes. Throws the matrix inverse's
// "float division by zero" when a triple of touches determines no map, and UnusableTransform
// for a `ctm` without an inverse; the lines printed up to then stay printed.
ResultRecord solve(const TouchList& tp, const DeviceRecord& device, const CalibrationMonitor& monitor, Size screen_size,
                   const CoordinateTransform& ctm, const LineSink& print);

// Solves the device's completed set and appends the result to MATRICES[did].
void calculate(CalibratorState& state, const TouchList& tp, DeviceId did, const CoordinateTransform& ctm,
               const LineSink& print);

}  // namespace ostrevan
