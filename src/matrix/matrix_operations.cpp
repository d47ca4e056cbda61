// The arithmetic of Matrix. Results must be bit-exact across builds, so every sum runs left to
// right one rounded operation at a time (the project builds with -ffp-contract=off, so no
// multiply-add is fused), and the operations go through Number so that integer elements stay
// integers exactly where the printed output expects them.

#include <algorithm>

#include "matrix/matrix.hpp"

namespace ostrevan {

namespace {

long length(const Row& row) {
    return static_cast<long>(row.size());
}
long length(const Matrix& matrix) {
    return static_cast<long>(matrix.size());
}

}  // namespace

Matrix operator*(const Matrix& left, const Matrix& right) {
    // A column exists only where every row of the right operand has an element.
    long columns = 0;
    if (right.size() > 0) {
        columns = length(right[0]);
        for (const Row& row : right)
            columns = std::min(columns, length(row));
    }
    std::vector<Row> rows;
    rows.reserve(left.size());
    for (const Row& row : left) {
        const long terms = std::min(length(row), length(right));
        std::vector<Number> values;
        values.reserve(static_cast<std::size_t>(columns));
        for (long k = 0; k < columns; ++k) {
            // Starting from the integer 0 keeps an all-integer dot product an integer, and makes a
            // lone -0.0 product come out as 0.0.
            Number sum = 0;
            for (long t = 0; t < terms; ++t)
                sum = sum + row[t] * right[t][k];
            values.push_back(sum);
        }
        rows.push_back(Row::list(std::move(values)));
    }
    return Matrix(std::move(rows));
}

Matrix operator+(const Matrix& left, const Matrix& right) {
    const long count = std::min(length(left), length(right));
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const Row& a = left[i];
        const Row& b = right[i];
        const long elements = std::min(length(a), length(b));
        std::vector<Number> values;
        values.reserve(static_cast<std::size_t>(elements));
        for (long j = 0; j < elements; ++j)
            values.push_back(a[j] + b[j]);
        rows.push_back(Row::list(std::move(values)));
    }
    return Matrix(std::move(rows));
}

Matrix operator/(const Matrix& matrix, Number divisor) {
    std::vector<Row> rows;
    rows.reserve(matrix.size());
    for (const Row& row : matrix) {
        std::vector<Number> values;
        values.reserve(row.size());
        for (const Number& value : row)
            values.push_back(value / divisor);
        rows.push_back(Row::list(std::move(values)));
    }
    return Matrix(std::move(rows));
}

Matrix operator~(const Matrix& matrix) {
    const long n = length(matrix);
    // Work on copies: the operand may hold fixed rows, and a failure must leave it untouched.
    std::vector<Row> w;
    w.reserve(matrix.size());
    for (const Row& row : matrix)
        w.push_back(Row::list(std::vector<Number>(row.begin(), row.end())));
    std::vector<Row> v;
    v.reserve(matrix.size());
    for (long i = 0; i < n; ++i) {
        std::vector<Number> values(static_cast<std::size_t>(n), Number(0));
        values[static_cast<std::size_t>(i)] = 1;
        v.push_back(Row::list(std::move(values)));
    }

    for (long p = 0; p < n; ++p) {
        Row& wp = w[static_cast<std::size_t>(p)];
        Row& vp = v[static_cast<std::size_t>(p)];
        const Number q = wp[p];
        if (q.real() == 0.0)
            throw DivisionByZero();
        // Multiplying by the reciprocal differs from dividing by q in the last bit for many values;
        // the calibration output depends on the multiplication.
        const Number fd_scaler = 1.0 / q.real();
        for (long j = 0; j < n; ++j) {
            wp.set(j, wp[j] * fd_scaler);
            vp.set(j, vp[j] * fd_scaler);
        }
        for (long r = 0; r < n; ++r) {
            if (r == p)
                continue;
            Row& wr = w[static_cast<std::size_t>(r)];
            Row& vr = v[static_cast<std::size_t>(r)];
            // Read once: the loop below overwrites this very element at j == p.
            const Number cr_scaler = wr[p];
            for (long j = 0; j < n; ++j) {
                wr.set(j, wr[j] - cr_scaler * wp[j]);
                vr.set(j, vr[j] - cr_scaler * vp[j]);
            }
        }
    }
    return Matrix(std::move(v));
}

}  // namespace ostrevan
