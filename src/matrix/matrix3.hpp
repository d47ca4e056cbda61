#pragma once
// A 3x3 matrix of plain doubles, row by row: the mappings that a device position goes through on
// its way to the desktop (libinput's calibration matrix, the X server's Coordinate
// Transformation Matrix, the scaling from fractions of the desktop to its pixels), and the
// calibration composed from them. The fit's own arithmetic is Matrix (matrix.hpp), whose integer
// elements show in the report; nothing here is ever printed as a matrix.

#include <array>
#include <optional>

namespace ostrevan {

struct Matrix3 {
    std::array<std::array<double, 3>, 3> rows{};

    // From nine numbers row by row, as X properties and libinput hold them, and back.
    static Matrix3 from_numbers(const std::array<double, 9>& numbers);
    std::array<double, 9> numbers() const;

    // Element by element; a -0.0 equals 0.
    friend bool operator==(const Matrix3& a, const Matrix3& b) { return a.rows == b.rows; }
    friend bool operator!=(const Matrix3& a, const Matrix3& b) { return !(a == b); }
};

inline constexpr Matrix3 identity_matrix{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};

// diag(width, height, 1): from fractions of a width x height rectangle to its pixels.
Matrix3 scaling(double width, double height);

// a·b, each element summed left to right from 0.0.
Matrix3 operator*(const Matrix3& a, const Matrix3& b);

// m applied to the column (x, y, 1): the first two elements of the product.
std::array<double, 2> apply(const Matrix3& m, double x, double y);

// The inverse by Gauss-Jordan elimination with partial pivoting, so that a quarter turn (a zero
// on the diagonal) inverts as well as any other mapping; none for a singular matrix or one that
// holds inf or nan.
std::optional<Matrix3> inverse(const Matrix3& m);

}  // namespace ostrevan
