#include "calibrator/solve.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "calibrator/calibration_matrix.hpp"
#include "calibrator/report.hpp"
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

double element(const Matrix& m, long row, long column) {
    return m.at({row, column}).real();
}

Matrix3 plain(const Matrix& m) {
    Matrix3 plain;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            plain.rows[i][j] = element(m, static_cast<long>(i), static_cast<long>(j));
        }
    }
    return plain;
}

// How far a triple's map f puts the triple's touches off their targets: the largest distance in
// desktop pixels, nan counting as infinitely far.
double miss(const Matrix& f, const TargetPoints& sp, const TouchList& tp, const std::array<std::size_t, 3>& triple) {
    const Matrix3 map = plain(f);
    double largest = 0;
    for (const std::size_t i : triple) {
        const std::array<double, 2> landed = apply(map, tp[i].x, tp[i].y);
        const double distance = std::hypot(landed[0] - sp[i].x, landed[1] - sp[i].y);
        if (std::isnan(distance)) {
            return std::numeric_limits<double>::infinity();
        }
        largest = std::max(largest, distance);
    }
    return largest;
}

// A map whose miss is no larger than this is exact up to rounding.
constexpr double accepted_miss = 0.001;  // desktop pixels

// The exact affine map s × inverse(t) of a triple's three touches onto its three targets. The
// inverse searches no pivot, so in some orders of the points it meets an exact zero pivot (a
// first touch on the desktop's left edge, two touches on one line through the desktop origin,
// as touches right on the targets are for some layouts), or a pivot that rounding leaves at
// about 1e-14 where exact arithmetic has a zero (an upside-down panel touched on the targets),
// whose map is then far off. The same three points in another order give the same map,
// s·P × inverse(t·P) = s × inverse(t), with other pivots. So the orders are tried in
// lexicographic order, the given one first, and the first whose map carries the three touches
// onto their targets within accepted_miss is taken: a triple that inverts well as it stands
// gives exactly the numbers it always gave. When none does, the order with the smallest miss
// (the first of equals): touches nearly on one line give enormous numbers in every order, and so
// does the accuracy. Touches that determine no map (three on one line, two alike) meet an exact
// zero pivot in every order and fail with the first order's error.
Matrix triple_matrix(const TargetPoints& sp, const TouchList& tp, const std::array<std::size_t, 3>& triple) {
    std::optional<DivisionByZero> first_failure;
    std::optional<Matrix> closest;
    double closest_miss = 0;
    std::array<std::size_t, 3> order = triple;
    do {
        try {
            Matrix f = homogeneous_columns(sp, order) * ~homogeneous_columns(tp, order);
            const double f_miss = miss(f, sp, tp, triple);
            if (f_miss <= accepted_miss) {
                return f;
            }
            if (!closest || f_miss < closest_miss) {
                closest = std::move(f);
                closest_miss = f_miss;
            }
        } catch (const DivisionByZero& failure) {
            first_failure = first_failure.value_or(failure);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    if (closest) {
        return *closest;
    }
    throw *first_failure;
}

}  // namespace

DesktopOffset desktop_offset(const Rect& monitor_geometry, Size screen_size) {
    return {monitor_geometry.x / double(screen_size.width), monitor_geometry.y / double(screen_size.height)};
}

// Each corner triple gives the exact affine map s × inverse(t) of its three touches onto its
// three targets; the pixel matrix is their average. The fifth touch, mapped through the pixel
// matrix, measures how far off the centre target the fit lands.
Solved solve(const TouchList& tp, const CalibratorState& state, const DevicePipeline& pipeline) {
    if (tp.size() != target_count) {
        throw std::invalid_argument("a calibration needs exactly five touches");
    }
    if (!state.layout.calibration) {
        throw std::logic_error("no calibration monitor to solve for");
    }
    const CalibrationMonitor& monitor = *state.layout.calibration;
    const TargetPoints& sp = monitor.sp;
    Solved solved{{}, SolveFailure{}};
    try {
        std::vector<Matrix> triple_matrices;
        for (const auto& triple : corner_triples) {
            solved.progress.push_back(target_matrix_line(homogeneous_columns(sp, triple)));
            triple_matrices.push_back(triple_matrix(sp, tp, triple));
        }
        const Matrix c =
            (((triple_matrices[0] + triple_matrices[1]) + triple_matrices[2]) + triple_matrices[3]) / Number(4);

        const Matrix p5{Row::list({tp[4].x}), Row::list({tp[4].y}), Row::list({1})};
        const Matrix cp5 = c * p5;

        const DesktopOffset offset = desktop_offset(monitor.monitor_geometry, state.layout.screen_size);
        solved.progress.push_back(offsets_line(offset.dx, offset.dy));

        const Matrix3 calibration =
            calibration_matrix(plain(c), state.layout.root_size, pipeline.mapping, pipeline.current);
        const double delta =
            std::pow(std::pow(element(cp5, 0, 0) - sp[4].x, 2.0) + std::pow(element(cp5, 1, 0) - sp[4].y, 2.0), 0.5);
        solved.outcome = ResultRecord{delta, matrix_text(calibration.numbers())};
    } catch (const DivisionByZero& failure) {
        solved.outcome = SolveFailure{failure.what()};
    } catch (const UnusableTransform& failure) {
        solved.outcome = SolveFailure{failure.what()};
    }
    return solved;
}

}  // namespace ostrevan
