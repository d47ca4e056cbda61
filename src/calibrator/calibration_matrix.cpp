#include "calibrator/calibration_matrix.hpp"

#include <cmath>
#include <string>

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

std::string numbers_text(const Matrix3& m) {
    std::string text;
    for (const double value : m.numbers()) {
        text += (text.empty() ? "" : " ") + shortest_text(value);
    }
    return text;
}

bool is_finite(const Matrix3& m) {
    for (const double value : m.numbers()) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void refuse(const Matrix3& mapping) {
    throw UnusableTransform("the device's Coordinate Transformation Matrix (" + numbers_text(mapping) + ") " +
                            (is_finite(mapping) ? "is singular" : "holds a number that is not finite") +
                            ", so no calibration can be fitted through it; reset it with xinput set-prop ID "
                            "\"Coordinate Transformation Matrix\" 1 0 0 0 1 0 0 0 1 and touch the targets again");
}

}  // namespace

// S⁻¹·A·S as four scaled elements: the first row's off-diagonal term scaled by sh/sw, its offset
// by 1/sw, the second row's off-diagonal term by sw/sh and its offset by 1/sh, each quotient
// formed first. Products with S's zeros would change the numbers for nothing: a -0.0 would come
// out as 0.0, and an overflowed element's 0·inf as nan. The third row is (0, 0, 1) up to
// rounding and stays as the average gave it.
Matrix3 desktop_fractions(const Matrix3& a, Size desktop) {
    const double sw = desktop.width;
    const double sh = desktop.height;
    Matrix3 n = a;
    n.rows[0][1] = a.rows[0][1] * (sh / sw);
    n.rows[0][2] = a.rows[0][2] * (1 / sw);
    n.rows[1][0] = a.rows[1][0] * (sw / sh);
    n.rows[1][2] = a.rows[1][2] * (1 / sh);
    return n;
}

// libinput applies its calibration matrix to the device position first, in fractions of the
// device's range; the X server then applies the device's Coordinate Transformation Matrix M,
// which gives fractions of its screen, and scales them by S = diag(sw, sh, 1), the screen's
// (root window's) size, into desktop pixels. The root may be larger than the monitors' bounding
// box (xrandr leaves such roots after monitors move), and then only S is right. With libinput's
// current matrix C0, a device position u shows at desktop pixel S·M·C0·u. The pixel matrix A
// maps where the touches landed onto where they should have landed, both in desktop pixels.
// With C in place of C0, a touch that shows at S·M·C0·u must show at A·S·M·C0·u, so
// S·M·C = A·S·M·C0 and
//
//     C = (S·M)⁻¹·A·(S·M)·C0 = M⁻¹·(S⁻¹·A·S)·M·C0.
//
// A mapping or a current matrix that is exactly the identity takes no part: multiplying by it
// would still change the numbers (a -0.0 into 0.0, an overflowed element's 0·inf into nan).
Matrix3 calibration_matrix(const Matrix3& a, Size desktop, const Matrix3& mapping, const Matrix3& current) {
    Matrix3 c = desktop_fractions(a, desktop);
    if (mapping != identity_matrix) {
        const std::optional<Matrix3> mapping_inverse = inverse(mapping);
        if (!mapping_inverse) {
            refuse(mapping);
        }
        c = (*mapping_inverse * c) * mapping;
    }
    if (current != identity_matrix) {
        c = c * current;
    }
    return c;
}

}  // namespace ostrevan
