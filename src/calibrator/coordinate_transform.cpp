/*
 * Multiplies and inverts 3x3 matrices stored as nine numbers row by row. Both operations unpack
 * the flat array into rows, compute on those and flatten the result again. Inversion refuses a
 * matrix it cannot handle with an exception whose message quotes the nine numbers and tells the
 * user how to reset them.
 */
#include "calibrator/coordinate_transform.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

using Rows = std::array<std::array<double, 3>, 3>;

Rows rows_of(const CoordinateTransform& m) {
    return {{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}};
}

CoordinateTransform flattened(const Rows& rows) {
    return {rows[0][0], rows[0][1], rows[0][2], rows[1][0], rows[1][1], rows[1][2], rows[2][0], rows[2][1], rows[2][2]};
}

std::string transform_text(const CoordinateTransform& m) {
    std::string text;
    for (const double value : m) {
        text += (text.empty() ? "" : " ") + shortest_text(value);
    }
    return text;
}

[[noreturn]] void refuse(const CoordinateTransform& m, const char* why) {
    throw UnusableTransform("the device's Coordinate Transformation Matrix (" + transform_text(m) + ") " + why +
                            ", so no calibration can be fitted through it; reset it with xinput set-prop ID "
                            "\"Coordinate Transformation Matrix\" 1 0 0 0 1 0 0 0 1 and touch the targets again");
}

}  // namespace

bool is_identity(const CoordinateTransform& m) {
    return m == identity_transform;
}

CoordinateTransform transform_product(const CoordinateTransform& a, const CoordinateTransform& b) {
    const Rows left = rows_of(a);
    const Rows right = rows_of(b);
    Rows result{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (std::size_t t = 0; t < 3; ++t) {
                sum = sum + left[i][t] * right[t][k];
            }
            result[i][k] = sum;
        }
    }
    return flattened(result);
}

CoordinateTransform transform_inverse(const CoordinateTransform& m) {
    // This has to come before the elimination: comparisons with nan are false, so neither the
    // pivot search nor the zero test below would stop one.
    for (const double value : m) {
        if (!std::isfinite(value)) {
            refuse(m, "holds a number that is not finite");
        }
    }
    Rows w = rows_of(m);
    Rows v = rows_of(identity_transform);
    // Each pass turns column p of w into the identity's column and repeats the same row operations
    // on v, so v holds the inverse once w is the identity. With rows (0 -1 1), (1 0 0), (0 0 1),
    // column 0 starts with 0, so row 1 becomes the pivot and is swapped up.
    for (std::size_t p = 0; p < 3; ++p) {
        // The row from p down with the largest magnitude in column p; the first of equals.
        std::size_t pivot = p;
        for (std::size_t r = p + 1; r < 3; ++r) {
            if (std::fabs(w[r][p]) > std::fabs(w[pivot][p])) {
                pivot = r;
            }
        }
        // Zero as the largest magnitude means the column is zero from row p down, leaving nothing
        // to divide by.
        if (w[pivot][p] == 0.0) {
            refuse(m, "is singular");
        }
        std::swap(w[p], w[pivot]);
        std::swap(v[p], v[pivot]);
        // Taken before the loop, which overwrites w[p][p] at j == p.
        const double scaler = 1.0 / w[p][p];
        for (std::size_t j = 0; j < 3; ++j) {
            w[p][j] = w[p][j] * scaler;
            v[p][j] = v[p][j] * scaler;
        }
        for (std::size_t r = 0; r < 3; ++r) {
            if (r == p) {
                continue;
            }
            // Read once: the loop overwrites this very element at j == p.
            const double factor = w[r][p];
            for (std::size_t j = 0; j < 3; ++j) {
                w[r][j] = w[r][j] - factor * w[p][j];
                v[r][j] = v[r][j] - factor * v[p][j];
            }
        }
    }
    return flattened(v);
}

}  // namespace ostrevan
