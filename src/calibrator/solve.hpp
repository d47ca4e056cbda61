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
// through `ctm`, on the desktop of `screen_size`, and returns it. Prints the report's lines that
// come before a possible failure through `print` as it goes: the four target matrices and the
// offsets. Throws the matrix inverse's "float division by zero" when a triple of touches
// determines no map, and UnusableTransform for a `ctm` without an inverse; the lines printed up
// to then stay printed.
ResultRecord solve(const TouchList& tp, const CalibrationMonitor& monitor, Size screen_size,
                   const CoordinateTransform& ctm, const LineSink& print);

// The whole report block of the device's completed set: solves it, prints the result lines, and
// appends the result to MATRICES[device.did].
void calculate(CalibratorState& state, const TouchList& tp, const DeviceRecord& device, const CoordinateTransform& ctm,
               const LineSink& print);

}  // namespace ostrevan
