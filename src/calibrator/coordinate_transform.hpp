#pragma once
// An input device's "Coordinate Transformation Matrix", the mapping the X server applies to
// every absolute position the device reports: it puts a device position u (fractions of the
// device's range, after libinput's own matrix) at the desktop fraction M·u. The solve needs it
// to tell the device's frame from the desktop's; here it is plain numbers, whoever read it.

#include <array>
#include <stdexcept>

namespace ostrevan {

// Nine numbers, row by row, as the X property holds them.
using CoordinateTransform = std::array<double, 9>;

// What the server applies when nothing maps the device: the device spans the whole desktop.
constexpr CoordinateTransform identity_transform{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A transformation that no calibration can be fitted through: singular, or holding inf or nan.
class UnusableTransform : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exactly the identity, element by element (a -0.0 counts as 0).
bool is_identity(const CoordinateTransform& m);

// a·b, each element summed left to right from 0.0.
CoordinateTransform transform_product(const CoordinateTransform& a, const CoordinateTransform& b);

// The inverse by Gauss-Jordan elimination with partial pivoting, so that a quarter turn (a zero
// on the diagonal) inverts as well as any other mapping. Throws UnusableTransform for a singular
// matrix or one that is not finite.
CoordinateTransform transform_inverse(const CoordinateTransform& m);

}  // namespace ostrevan
