/*
 * Drives a matrix of variable shape through access, arithmetic and failures. Results are compared
 * mostly as text, because the text shows whether a row is fixed or a list and whether an element
 * is an integer or a real. Operation cases hold a character, which apply turns into the operator
 * and describe into a label for failures. Operand texts are taken before an operation and compared
 * afterwards, so that a change to an operand shows.
 */
#include "matrix/matrix.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ostrevan {

// Found by GoogleTest through ADL, so failures show the element's kind and exact value.
void PrintTo(const Number& number, std::ostream* os) {
    *os << number.text();
}

namespace {

// A fixed row refuses element writes and is shown in round brackets.
Row F(std::vector<Number> values) {
    return Row::fixed(std::move(values));
}
// A list row takes element writes and is shown in square brackets.
Row L(std::vector<Number> values) {
    return Row::list(std::move(values));
}

// The 3x3 matrix most access cases use: each element names its own position.
Matrix grid() {
    return Matrix{F({0, 1, 2}), F({10, 11, 12}), F({20, 21, 22})};
}
// Column 1 exists in the first row but not in the second, so a bounds check against the wrong row
// would show.
Matrix ragged() {
    return Matrix{F({1, 2, 3}), F({4})};
}

// ---- Access ----------------------------------------------------------------------------------

struct ReadCase {
    Matrix matrix;
    Position position;
    std::string expected;  // element text; empty for an index-out-of-range error
};

// A negative index counts from the end, so an index is valid from -size to size - 1. With three
// rows, -3 is the first row and -4 is out of range, and an empty matrix has no valid index, not
// even -1.
TEST(MatrixTest, ElementReadUsesNegativeIndicesAndTheRowsOwnLength) {
    const std::vector<ReadCase> cases = {
        {grid(), {1, 2}, "12"},  {grid(), {-1, -1}, "22"}, {grid(), {-3, 0}, "0"}, {grid(), {0, -3}, "0"},
        {grid(), {3, 0}, ""},    {grid(), {-4, 0}, ""},    {grid(), {0, 3}, ""},   {grid(), {0, -4}, ""},
        {ragged(), {0, 2}, "3"}, {ragged(), {1, -1}, "4"}, {ragged(), {1, 1}, ""}, {ragged(), {1, -2}, ""},
        {Matrix{}, {0, 0}, ""},  {Matrix{}, {-1, 0}, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.matrix.text() + " at (" + std::to_string(c.position.row) + ", " +
                     std::to_string(c.position.column) + ")");
        if (c.expected.empty()) {
            EXPECT_THROW(c.matrix.at(c.position), std::out_of_range);
            // The two-step read must fail like at(), whether the row or the column is out of
            // range.
            EXPECT_THROW(c.matrix[c.position.row][c.position.column], std::out_of_range);
        } else {
            EXPECT_EQ(c.matrix.at(c.position).text(), c.expected);
            // The element read is the row read followed by the element of that row.
            EXPECT_EQ(&c.matrix.at(c.position), &c.matrix[c.position.row][c.position.column]);
        }
    }
}

// Addresses are compared to show that a negative index reaches the stored row and not a copy of
// it.
TEST(MatrixTest, RowReadGivesTheRowItselfAndRowWriteReplacesIt) {
    Matrix m = grid();
    EXPECT_EQ(&m[-3], &m[0]);
    EXPECT_EQ(&m[-1], &m[2]);
    // Replacing a whole row may change its length and its kind, even where the old row was fixed
    // and would refuse an element write.
    m[-2] = L({7.5});
    EXPECT_EQ(m.text(), "[(0, 1, 2), [7.5], (20, 21, 22)]");
    EXPECT_THROW(m[3] = L({}), std::out_of_range);
    EXPECT_EQ(m.text(), "[(0, 1, 2), [7.5], (20, 21, 22)]");
}

TEST(MatrixTest, ElementWriteChangesTheRowInPlace) {
    Matrix m{L({1, 2}), L({3, 4}), F({5, 6})};
    // The reference is held across the write below: it must go on showing the row's current
    // elements, so set may not put a new row in its place.
    const Row& first = m[0];
    m.set({0, 1}, 9.5);
    EXPECT_EQ(first[1], Number(9.5));
    // Both indices count from the end: row -2 of 3 is row 1, and column -2 of 2 is column 0, so
    // the 3 becomes 8.
    m.set({-2, -2}, 8);
    EXPECT_EQ(m.text(), "[[1, 9.5], [8, 4], (5, 6)]");
}

// Each refused write must come before any change, so one text comparison at the end covers all
// four.
TEST(MatrixTest, FailedElementWritesLeaveTheMatrixUnchanged) {
    Matrix m{L({1, 2}), F({3, 4})};
    EXPECT_THROW(m.set({1, 0}, 0), FixedRowWrite);
    EXPECT_THROW(m.set({1, 5}, 0), FixedRowWrite);  // a fixed row refuses whatever the index
    EXPECT_THROW(m.set({0, 2}, 0), std::out_of_range);
    EXPECT_THROW(m.set({2, 0}, 0), std::out_of_range);
    EXPECT_EQ(m.text(), "[[1, 2], (3, 4)]");
}

// Row bounds vanish in the flat list: the empty row adds nothing, and rows of different lengths
// simply follow one another.
TEST(MatrixTest, FlattenIsRowMajorAndKeepsElementKinds) {
    const Matrix m{F({1, 2.0}), L({3}), L({})};
    EXPECT_EQ(m.flatten(), (std::vector<Number>{1, 2.0, 3}));
    EXPECT_EQ(grid().flatten(), (std::vector<Number>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
    EXPECT_TRUE(Matrix{}.flatten().empty());
}

// A real keeps its decimal point or exponent, so 1 and 1.0 stay apart. A fixed row of one element
// is written (4), without a trailing comma.
TEST(MatrixTest, TextShowsRowKindsAndElementKinds) {
    const struct {
        Matrix matrix;
        std::string expected;
    } cases[] = {
        {Matrix{}, "[]"},
        {Matrix{F({240.0, 1680.0}), F({1, 1})}, "[(240.0, 1680.0), (1, 1)]"},
        {Matrix{L({240.0, 1680.0}), L({1, 1})}, "[[240.0, 1680.0], [1, 1]]"},
        {Matrix{F({1, 1.0}), L({-1, -1.0})}, "[(1, 1.0), [-1, -1.0]]"},
        {Matrix{F({1e-05, -0.0, 0.25}), L({}), F({})}, "[(1e-05, -0.0, 0.25), [], ()]"},
        {ragged(), "[(1, 2, 3), (4)]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matrix.text(), c.expected);
}

// ---- Operations ------------------------------------------------------------------------------

struct OperationCase {
    char operation;  // '*', '+', '/' or '~' (right unused)
    Matrix left;
    Matrix right;
    // Read for '/' alone; the other operations pass 0 here as a filler.
    Number divisor;
    std::string expected;
};

// A character other than '*', '+' and '/' ends up as the inverse, so a mistyped operation in a
// table would not be reported as such.
Matrix apply(const OperationCase& c) {
    switch (c.operation) {
        case '*':
            return c.left * c.right;
        case '+':
            return c.left + c.right;
        case '/':
            return c.left / c.divisor;
        default:
            return ~c.left;
    }
}

// '+' and '*' share the default branch, which prints the character itself between the operands.
std::string describe(const OperationCase& c) {
    switch (c.operation) {
        case '~':
            return "~" + c.left.text();
        case '/':
            return c.left.text() + " / " + c.divisor.text();
        default:
            return c.left.text() + " " + c.operation + " " + c.right.text();
    }
}

TEST(MatrixOperationsTest, ResultsAndElementKinds) {
    const Matrix none;
    const Matrix ones{F({1}), F({1}), F({1})};
    // In {1, 2}, {3, 4} times {1, 2}, {3} the short row leaves one column: 1 * 1 + 2 * 3 = 7 and 3
    // * 1 + 4 * 3 = 15. An empty left row sums nothing and keeps the integer 0, and starting from
    // 0 also turns -0.0 into 0.0. Dividing empty rows by 0 succeeds, because no element is ever
    // divided.
    const std::vector<OperationCase> cases = {
        // Inverse: reciprocal multiplication, reals everywhere, extra columns ignored.
        {'~', Matrix{F({3, 5}), F({0, 1})}, none, 0, "[[0.3333333333333333, -1.6666666666666665], [0.0, 1.0]]"},
        {'~', Matrix{F({2, 0}), F({0, 4})}, none, 0, "[[0.5, 0.0], [0.0, 0.25]]"},
        {'~', Matrix{L({1, 2}), L({3, 4})}, none, 0, "[[-2.0, 1.0], [1.5, -0.5]]"},
        {'~', Matrix{F({2, 0, 9}), F({0, 4, 9})}, none, 0, "[[0.5, 0.0], [0.0, 0.25]]"},
        {'~', Matrix{F({3, 7}), F({3, 0.1})}, none, 0,  // a fused multiply-add changes (0, 0)
         "[[-0.004830917874396101, 0.3381642512077294], [0.14492753623188406, -0.14492753623188406]]"},
        {'~', Matrix{F({1})}, none, 0, "[[1.0]]"},
        {'~', Matrix{F({-0.5, 7})}, none, 0, "[[-2.0]]"},
        {'~', none, none, 0, "[]"},
        // Product: left-to-right sum from the integer 0, shortest row sets the columns.
        {'*', Matrix{F({1e16, 1.0, -1e16})}, ones, 0, "[[0.0]]"},
        {'*', Matrix{F({0.1, 0.1})}, Matrix{F({0.1}), F({0.7})}, 0, "[[0.07999999999999999]]"},  // not fused
        {'*', Matrix{F({1, 2})}, Matrix{F({3}), F({4})}, 0, "[[11]]"},
        {'*', Matrix{F({1, 2, 3})}, Matrix{F({1}), F({1})}, 0, "[[3]]"},
        {'*', Matrix{F({1, 2}), F({3, 4})}, Matrix{F({1, 2}), F({3})}, 0, "[[7], [15]]"},
        {'*', Matrix{F({2, 0.5}), L({0.5, 2})}, Matrix{F({3}), F({2})}, 0, "[[7.0], [5.5]]"},
        {'*', Matrix{F({-0.0})}, Matrix{F({1})}, 0, "[[0.0]]"},
        {'*', Matrix{F({}), F({1})}, Matrix{F({1, 2}), F({3, 4})}, 0, "[[0, 0], [1, 2]]"},
        {'*', Matrix{F({1, 2})}, Matrix{F({1, 2}), F({})}, 0, "[[]]"},
        {'*', Matrix{F({1, 2})}, none, 0, "[[]]"},
        {'*', none, ones, 0, "[]"},
        // Sum: only the rows and columns both operands have.
        {'+', Matrix{F({1, 2, 3}), F({4, 5, 6})}, Matrix{F({10, 20}), F({30, 40}), F({50, 60})}, 0,
         "[[11, 22], [34, 45]]"},
        {'+', Matrix{F({1, 0.5})}, Matrix{L({2, 2})}, 0, "[[3, 2.5]]"},
        {'+', none, ones, 0, "[]"},
        // Quotient: always a true division.
        {'/', Matrix{F({1, 2}), F({3, 4})}, none, 2, "[[0.5, 1.0], [1.5, 2.0]]"},
        {'/', Matrix{F({1.0}), L({}), F({-3, 6})}, none, 4.0, "[[0.25], [], [-0.75, 1.5]]"},
        {'/', Matrix{L({}), L({})}, none, 0, "[[], []]"},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(describe(c));
        const std::string left_before = c.left.text();
        const std::string right_before = c.right.text();
        const Matrix result = apply(c);
        EXPECT_EQ(result.text(), c.expected);
        // Results have list rows even where both operands have fixed ones.
        for (const Row& row : result)
            EXPECT_FALSE(row.is_fixed());
        EXPECT_EQ(c.left.text(), left_before);
        EXPECT_EQ(c.right.text(), right_before);
    }
}

TEST(MatrixOperationsTest, InverseMultipliesByTheReciprocalRatherThanDividing) {
    const Matrix inverse = ~Matrix{F({3, 5}), F({0, 1})};
    // Dividing 5 by 3 would give the neighbouring double.
    ASSERT_NE(-1.6666666666666665, -5.0 / 3.0);
    // Exact equality is meant here, since the two candidates are neighbouring doubles and a
    // tolerance would accept either.
    EXPECT_EQ(inverse.at({0, 1}).real(), -1.6666666666666665);
    EXPECT_EQ(inverse.at({0, 1}).text(), "-1.6666666666666665");
}

enum class Failure { kDivisionByZero, kOutOfRange, kOverflow };

std::string failure_name(Failure failure) {
    switch (failure) {
        case Failure::kDivisionByZero:
            return "division by zero";
        case Failure::kOutOfRange:
            return "index out of range";
        // The default covers kOverflow and also gives the function a return on every path.
        default:
            return "overflow";
    }
}

struct FailureCase {
    OperationCase operation;
    Failure expected;
};

// Each row must throw the expected kind of error, and returning normally counts as a failure too.
TEST(MatrixOperationsTest, FailuresRaiseTheRightErrorAndLeaveOperandsUnchanged) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const Matrix none;
    // In the second inverse the zero appears only during elimination: taking row 0 from row 1
    // leaves 1 - 1 = 0 as the next pivot. Negative zero counts as zero, both as a pivot and as a
    // divisor. For overflow, {kMax, 1} times ones has products that fit, and it is their sum that
    // goes past the range.
    const std::vector<FailureCase> cases = {
        // No pivot search: a zero on the diagonal fails although the matrix is invertible.
        {{'~', Matrix{F({0, 1}), F({1, 0})}, none, 0, ""}, Failure::kDivisionByZero},
        {{'~', Matrix{L({1, 1, 0}), L({1, 1, 1}), L({0, 1, 1})}, none, 0, ""}, Failure::kDivisionByZero},
        {{'~', Matrix{L({-0.0})}, none, 0, ""}, Failure::kDivisionByZero},
        {{'~', Matrix{F({1, 2}), F({3})}, none, 0, ""}, Failure::kOutOfRange},
        {{'~', Matrix{F({1}), F({3, 4})}, none, 0, ""}, Failure::kOutOfRange},
        {{'/', Matrix{F({1, 2.5})}, none, 0, ""}, Failure::kDivisionByZero},
        {{'/', Matrix{F({1, 2.5})}, none, 0.0, ""}, Failure::kDivisionByZero},
        {{'/', Matrix{F({1, 2.5})}, none, -0.0, ""}, Failure::kDivisionByZero},
        {{'*', Matrix{F({kMax})}, Matrix{F({2})}, 0, ""}, Failure::kOverflow},
        {{'*', Matrix{F({kMax, 1})}, Matrix{F({1}), F({1})}, 0, ""}, Failure::kOverflow},
        {{'+', Matrix{F({kMax})}, Matrix{F({1})}, 0, ""}, Failure::kOverflow},
    };
    for (const FailureCase& c : cases) {
        const OperationCase& op = c.operation;
        SCOPED_TRACE(describe(op) + " should fail with " + failure_name(c.expected));
        const std::string left_before = op.left.text();
        try {
            // The result is dropped, since a return of any kind leads to the failure recorded on
            // the next line.
            apply(op);
            ADD_FAILURE() << "no error";
        } catch (const DivisionByZero& e) {
            EXPECT_EQ(c.expected, Failure::kDivisionByZero);
            EXPECT_STREQ(e.what(), "float division by zero");
        } catch (const std::out_of_range&) {
            EXPECT_EQ(c.expected, Failure::kOutOfRange);
        } catch (const std::overflow_error&) {
            EXPECT_EQ(c.expected, Failure::kOverflow);
        }
        EXPECT_EQ(op.left.text(), left_before);
    }
}

// Checks the inverse against the definition rather than against hand-worked values:
// A x ~A must come out as the identity up to rounding.
TEST(MatrixOperationsTest, InverseTimesOperandIsTheIdentity) {
    // The fixed seed repeats the same matrices from run to run, so a failure can be reproduced.
    std::mt19937 generator(20240611);
    std::uniform_real_distribution<double> off_diagonal(-1.0, 1.0);
    // A diagonal of at least 3 outweighs the two other elements of its row, which add up to at
    // most 2 in size. Such a matrix is invertible and meets no zero pivot, which matters because
    // the inverse does not search for one.
    std::uniform_real_distribution<double> diagonal(3.0, 5.0);
    std::vector<Matrix> matrices;
    for (int i = 0; i < 5; ++i) {
        std::vector<Row> rows;
        for (int r = 0; r < 3; ++r) {
            std::vector<Number> values;
            for (int c = 0; c < 3; ++c)
                values.push_back(r == c ? diagonal(generator) : off_diagonal(generator));
            rows.push_back(F(values));
        }
        matrices.emplace_back(rows);
    }
    // A touch matrix as the calibration builds it: x coordinates, y coordinates, integer ones.
    matrices.push_back(Matrix{F({241.0, 1679.5, 1682.0}), F({133.0, 136.5, 947.0}), F({1, 1, 1})});

    for (const Matrix& a : matrices) {
        SCOPED_TRACE(a.text());
        const Matrix inverse = ~a;
        // Both orders are checked, since rounding can make one product less exact than the other.
        for (const Matrix& product : {a * inverse, inverse * a}) {
            // The sizes are asserted first, so that a result of the wrong shape stops the test
            // before its elements are read.
            ASSERT_EQ(product.size(), 3u);
            for (long r = 0; r < 3; ++r) {
                ASSERT_EQ(product[r].size(), 3u);
                for (long c = 0; c < 3; ++c) {
                    // These inverses are rounded, so unlike in the tables above a small tolerance
                    // is needed.
                    EXPECT_NEAR(product.at({r, c}).real(), r == c ? 1.0 : 0.0, 1e-12) << "at " << r << ", " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ostrevan
