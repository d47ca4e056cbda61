#include "calibrator/solve.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "matrix/matrix.hpp"

namespace ostrevan {
namespace {

// The three-element combinations of the corner targets, in lexicographic order. The centre
// target takes no part in the fit: it measures the accuracy.
constexpr std::array<std::array<std::size_t, 3>, 4> corner_triples{{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}};

// The points of a triple as homogeneous columns: the x row, the y row and integer ones.
template <typename Points>
Matrix homogeneous_columns(const Points& points, const std::array<std::size_t, 3>& triple) {
    const Point& a = points[triple[0]];
    const Point& b = points[triple[1]];
    const Point& c = points[triple[2]];
    return Matrix{Row::fixed({a.x, b.x, c.x}), Row::fixed({a.y, b.y, c.y}), Row::fixed({1, 1, 1})};
}

// The exact affine map s × inverse(t) of a triple's three touches onto its three targets. The
// inverse searches no pivot, so it meets an exact zero pivot on many triples that do determine a
// map: a first touch on the desktop's left edge (x = 0), or two touches on one line through the
// desktop origin, as touches right on the targets are for some layouts. The same three points
// in another order give the same map, s·P × inverse(t·P) = s × inverse(t), with other pivots, so
// the orders are tried in turn, the given one first: a triple that inverts as it stands gives
// exactly the numbers it always gave. Touches that determine no map (three on one line, two
// alike) fail in every order, with the first order's error, unless rounding leaves a tiny pivot
// in one: then the map has enormous numbers, as for touches nearly on one line, and so has the
// accuracy.
Matrix triple_matrix(const TargetPoints& sp, const TouchList& tp, const std::array<std::size_t, 3>& triple) {
    std::optional<DivisionByZero> first_failure;
    std::array<std::size_t, 3> order = triple;
    do {
        try {
            return homogeneous_columns(sp, order) * ~homogeneous_columns(tp, order);
        } catch (const DivisionByZero& failure) {
            first_failure = first_failure.value_or(failure);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    throw *first_failure;
}

double element(const Matrix& m, long row, long column) {
    return m.at({row, column}).real();
}

}  // namespace

DesktopOffset desktop_offset(const Rect& monitor_geometry, Size screen_size) {
    return {monitor_geometry.x / double(screen_size.width), monitor_geometry.y / double(screen_size.height)};
}

// libinput applies its calibration matrix to the device position first, in fractions of the
// device's range; the X server then applies the device's Coordinate Transformation Matrix M,
// which gives fractions of the desktop, and scales them by S = diag(sw, sh, 1) into desktop
// pixels. So a device position u shows at desktop pixel S·M·u. The pixel matrix A maps where
// the touches landed onto where they should have landed, both in desktop pixels. With libinput's
// matrix C in place, a touch that used to show at S·M·u must show at A·S·M·u, so S·M·C = A·S·M
// and C = (S·M)⁻¹·A·(S·M) = M⁻¹·(S⁻¹·A·S)·M.
//
// S⁻¹·A·S is the pixel map rewritten between fractions of the desktop: the first row's
// off-diagonal term scaled by sh/sw, its offset by 1/sw, the second row's off-diagonal term by
// sw/sh and its offset by 1/sh. Its third row is (0, 0, 1) up to rounding and stays as the
// average gave it.
Matrix normalised(Matrix c, Size screen_size) {
    const double sw = screen_size.width;
    const double sh = screen_size.height;
    c.set({0, 1}, element(c, 0, 1) * (sh / sw));
    c.set({0, 2}, element(c, 0, 2) * (1 / sw));
    c.set({1, 0}, element(c, 1, 0) * (sw / sh));
    c.set({1, 2}, element(c, 1, 2) * (1 / sh));
    return c;
}

// Conjugating by an identity would still change the numbers: a -0.0 would come out as 0.0, and
// an overflowed element's 0·inf as nan. So the mapping takes part only when there is one.
std::vector<Number> calibration_numbers(const Matrix& pixel_matrix, Size screen_size, const CoordinateTransform& ctm) {
    const std::vector<Number> fractions = normalised(pixel_matrix, screen_size).flatten();
    if (is_identity(ctm)) {
        return fractions;
    }
    CoordinateTransform n;
    for (std::size_t i = 0; i < n.size(); ++i) {
        n[i] = fractions.at(i).real();
    }
    const CoordinateTransform c = transform_product(transform_product(transform_inverse(ctm), n), ctm);
    return std::vector<Number>(c.begin(), c.end());
}

// Each corner triple gives the exact affine map s × inverse(t) of its three touches onto its
// three targets; the calibration matrix is their average. The fifth touch, mapped through the
// pixel matrix, measures how far off the centre target the fit lands.
ResultRecord solve(const TouchList& tp, const CalibrationMonitor& monitor, Size screen_size,
                   const CoordinateTransform& ctm, const LineSink& print) {
    if (tp.size() != target_count) {
        throw std::invalid_argument("a calibration needs exactly five touches");
    }
    const TargetPoints& sp = monitor.sp;

    std::vector<Matrix> triple_matrices;
    for (const auto& triple : corner_triples) {
        print(target_matrix_line(homogeneous_columns(sp, triple)));
        triple_matrices.push_back(triple_matrix(sp, tp, triple));
    }
    const Matrix c =
        (((triple_matrices[0] + triple_matrices[1]) + triple_matrices[2]) + triple_matrices[3]) / Number(4);

    const Matrix p5{Row::list({tp[4].x}), Row::list({tp[4].y}), Row::list({1})};
    const Matrix cp5 = c * p5;

    const DesktopOffset offset = desktop_offset(monitor.monitor_geometry, screen_size);
    print(offsets_line(offset.dx, offset.dy));

    const std::string matrix = matrix_text(calibration_numbers(c, screen_size, ctm));
    const double delta =
        std::pow(std::pow(element(cp5, 0, 0) - sp[4].x, 2.0) + std::pow(element(cp5, 1, 0) - sp[4].y, 2.0), 0.5);

    return {delta, matrix};
}

void calculate(CalibratorState& state, const TouchList& tp, const DeviceRecord& device, const CoordinateTransform& ctm,
               const LineSink& print) {
    if (!state.calibration) {
        throw std::logic_error("no calibration monitor to solve for");
    }
    ResultRecord result = solve(tp, *state.calibration, state.screen_size, ctm, print);
    for (const std::string& line : result_lines(device, result.accuracy, result.matrix_text)) {
        print(line);
    }
    state.MATRICES[device.did].push_back(std::move(result));
}

}  // namespace ostrevan
