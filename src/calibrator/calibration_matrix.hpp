#pragma once
// From the fit, made in desktop pixels, to the matrix that libinput applies to the device's own
// positions: the derivation is written once, above calibration_matrix in the .cpp.

#include <stdexcept>

#include "calibrator/geometry.hpp"
#include "matrix/matrix3.hpp"

namespace ostrevan {

// A device mapping that no calibration can be fitted through: singular, or holding inf or nan.
class UnusableTransform : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// S⁻¹·A·S for S = diag(width, height, 1) of `desktop`: the pixel matrix `a` rewritten between
// fractions of the desktop's width and height.
Matrix3 desktop_fractions(const Matrix3& a, Size desktop);

// libinput's calibration matrix C = (S·M)⁻¹·A·(S·M)·C0 for the pixel matrix A of a device that
// the X server maps through `mapping` (M) onto `desktop` (S), and whose current libinput matrix
// is `current` (C0). Throws UnusableTransform when M has no inverse.
Matrix3 calibration_matrix(const Matrix3& a, Size desktop, const Matrix3& mapping, const Matrix3& current);

}  // namespace ostrevan
