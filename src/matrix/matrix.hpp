#pragma once
// The small dense matrix of the calibration solve. No shape is enforced: rows may differ in
// length, and each operation states what it does with unequal rows.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "matrix/number.hpp"

namespace ostrevan {

// Writing into a fixed row. A distinct type so that callers and tests can tell it from an
// index error.
class FixedRowWrite : public std::logic_error {
public:
    FixedRowWrite() : std::logic_error("cannot write an element of a fixed row") {}
};

// A fixed row is read-only: the solve builds its point matrices from them and must never
// change them. A list row is what every operation produces. They also print differently.
class Row {
public:
    static Row fixed(std::vector<Number> values) { return Row(std::move(values), true); }
    static Row list(std::vector<Number> values) { return Row(std::move(values), false); }

    bool is_fixed() const { return fixed_; }
    std::size_t size() const { return values_.size(); }
    std::vector<Number>::const_iterator begin() const { return values_.begin(); }
    std::vector<Number>::const_iterator end() const { return values_.end(); }

    // A negative index counts from the end; outside the row is std::out_of_range.
    const Number& operator[](long index) const;
    // Throws FixedRowWrite on a fixed row; the row is unchanged after any error.
    void set(long index, Number value);

    // "(a, b)" for a fixed row, "[a, b]" for a list row.
    std::string text() const;

private:
    Row(std::vector<Number> values, bool fixed) : values_(std::move(values)), fixed_(fixed) {}

    std::vector<Number> values_;
    bool fixed_;
};

// An element position: row first, then column; either may be negative.
struct Position {
    long row;
    long column;
};

class Matrix {
public:
    Matrix() = default;
    // Implicit, so that a plain list of rows (the solve's 3x1 column) can be the right operand
    // of a product.
    Matrix(std::vector<Row> rows) : rows_(std::move(rows)) {}
    Matrix(std::initializer_list<Row> rows) : rows_(rows) {}

    std::size_t size() const { return rows_.size(); }
    std::vector<Row>::iterator begin() { return rows_.begin(); }
    std::vector<Row>::iterator end() { return rows_.end(); }
    std::vector<Row>::const_iterator begin() const { return rows_.begin(); }
    std::vector<Row>::const_iterator end() const { return rows_.end(); }

    // The row itself, not a copy; assigning to it replaces the row. A negative index counts from
    // the end; outside the matrix is std::out_of_range.
    Row& operator[](long row);
    const Row& operator[](long row) const;

    const Number& at(Position position) const;
    // Changes the row in place, so a reference obtained earlier through operator[] sees it.
    void set(Position position, Number value);

    // Row-major, elements as they are (no kind conversion).
    std::vector<Number> flatten() const;

    // "[(240.0, 1680.0), (1, 1)]"; "[]" when empty.
    std::string text() const;

private:
    std::vector<Row> rows_;
};

// None of these changes its operands, and each result is made of new list rows.

// The matrix product. The right operand has as many columns as its shortest row; each dot
// product runs over the shorter of the left row and the column, summed left to right from the
// integer 0. There is deliberately no element-wise product.
Matrix operator*(const Matrix& left, const Matrix& right);
// Element-wise over the rows and columns both operands have.
Matrix operator+(const Matrix& left, const Matrix& right);
// Every element divided by `divisor`, always a true division giving reals.
Matrix operator/(const Matrix& matrix, Number divisor);
// The inverse by Gauss-Jordan elimination on the diagonal, without pivot search: an exactly zero
// pivot throws DivisionByZero even when the matrix is invertible. Only the first n columns of
// the n rows take part.
Matrix operator~(const Matrix& matrix);

}  // namespace ostrevan
