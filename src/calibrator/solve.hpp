#pragma once
// The fit of one completed set of five touches: the pixel matrix from the four corner triples,
// the accuracy from the centre touch, and the calibration matrix that libinput needs.

#include <string>
#include <variant>
#include <vector>

#include "calibrator/calibrator_state.hpp"
#include "matrix/matrix3.hpp"

namespace ostrevan {

// Where the calibration monitor's corner lies, in fractions of the desktop's width and height.
struct DesktopOffset {
    double dx;
    double dy;
};
DesktopOffset desktop_offset(const Rect& monitor_geometry, Size screen_size);

// What a device position goes through on its way to the desktop, read from the X server when
// the set completes: the ones the touches went through.
struct DevicePipeline {
    Matrix3 mapping = identity_matrix;  // M, the pressing device's Coordinate Transformation Matrix
    Matrix3 current = identity_matrix;  // C0, libinput's calibration matrix in place now
};

// Why a set could not be fitted: the message for standard error.
struct SolveFailure {
    std::string reason;
};

// A set's fit: the report's lines that come before a possible failure (the four target matrices
// and the offsets, as far as the fit got), and the result or the failure.
struct Solved {
    std::vector<std::string> progress;
    std::variant<ResultRecord, SolveFailure> outcome;
};

// Fits the set of five touches `tp` on the state's calibration monitor: the offsets are fractions
// of the monitors' bounding box, and the calibration matrix is normalised to the X screen (the
// root window), which X maps the device over. Fails with
// the matrix inverse's "float division by zero" when a triple of touches determines no map, and
// with the mapping's refusal (calibration_matrix.hpp) when M has no inverse. Throws
// std::invalid_argument unless there are five touches, std::logic_error without a calibration
// monitor.
Solved solve(const TouchList& tp, const CalibratorState& state, const DevicePipeline& pipeline);

}  // namespace ostrevan
