/*
 * Arithmetic on 3x3 mappings of plain doubles: conversion to and from nine flat numbers, products,
 * application to a point, and inversion. Operands are never modified; each operation builds its
 * result in a fresh value. Sums are grouped explicitly from left to right, and regrouping them can
 * change the last bits. Inversion reports failure through an empty optional instead of throwing.
 */
#include "matrix/matrix3.hpp"

#include <cmath>
#include <utility>

namespace ostrevan {

Matrix3 Matrix3::from_numbers(const std::array<double, 9>& numbers) {
    Matrix3 m;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Index 5 lands in row 5 / 3 = 1, column 5 % 3 = 2; numbers() reads with the same formula,
        // so the two round-trip.
        m.rows[i / 3][i % 3] = numbers[i];
    }
    return m;
}

std::array<double, 9> Matrix3::numbers() const {
    std::array<double, 9> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = rows[i / 3][i % 3];
    }
    return numbers;
}

Matrix3 scaling(double width, double height) {
    return {{{{width, 0, 0}, {0, height, 0}, {0, 0, 1}}}};
}

Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
    Matrix3 result;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (std::size_t t = 0; t < 3; ++t) {
                sum = sum + a.rows[i][t] * b.rows[t][k];
            }
            result.rows[i][k] = sum;
        }
    }
    return result;
}

std::array<double, 2> apply(const Matrix3& m, double x, double y) {
    // Starting from 0.0 follows the summation of operator*, and the third row of m takes no part.
    const auto row = [&](std::size_t i) { return ((0.0 + m.rows[i][0] * x) + m.rows[i][1] * y) + m.rows[i][2]; };
    return {row(0), row(1)};
}

std::optional<Matrix3> inverse(const Matrix3& m) {
    // A nan compares false with everything, so it would slip past both the pivot search and the
    // zero test below.
    for (const auto& row : m.rows) {
        for (const double value : row) {
            if (!std::isfinite(value)) {
                return std::nullopt;
            }
        }
    }
    auto w = m.rows;
    auto v = identity_matrix.rows;
    for (std::size_t p = 0; p < 3; ++p) {
        // The row from p down with the largest magnitude in column p; the first of equals.
        std::size_t pivot = p;
        for (std::size_t r = p + 1; r < 3; ++r) {
            if (std::fabs(w[r][p]) > std::fabs(w[pivot][p])) {
                pivot = r;
            }
        }
        // The largest candidate being zero means the whole column from row p down is zero, hence
        // singular. The test is exact: a tiny pivot still passes.
        if (w[pivot][p] == 0.0) {
            return std::nullopt;
        }
        // Both halves get identical row operations, which is what turns v from the identity into
        // the inverse.
        std::swap(w[p], w[pivot]);
        std::swap(v[p], v[pivot]);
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
    return Matrix3{v};
}

}  // namespace ostrevan
