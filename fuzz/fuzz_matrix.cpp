// Drives Matrix with shapes, kinds and indices made from the input and holds every operation to
// a plain model of its rules, written with int64 and double arithmetic rather than Number: the
// result's shape, row kinds, element kinds and exact bits, which error it raises when it fails,
// and that it leaves every operand as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "matrix/matrix.hpp"

namespace {

using ostrevan::DivisionByZero;
using ostrevan::FixedRowWrite;
using ostrevan::Matrix;
using ostrevan::Number;
using ostrevan::Position;
using ostrevan::Row;

// Stops at the first mismatch. The abort makes libFuzzer report a crash and keep the input that
// led here. Since it never returns, callers need no value or cleanup after it.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_matrix: %s\n", what.c_str());
    std::abort();
}

// ---- The model -------------------------------------------------------------------------------

struct Value {
    // Selects which of the two fields below counts; integer() and real() set the other one to
    // zero.
    bool integer;
    std::int64_t i;
    double d;
    // Integers beyond 2^53 round here, as in any conversion to double: 9007199254740993 becomes
    // 9007199254740992.0. Mixed arithmetic, quotients and the inverse all take their operands
    // through this.
    double real() const { return integer ? static_cast<double>(i) : d; }
};

Value integer(std::int64_t i) {
    return {true, i, 0.0};
}
Value real(double d) {
    return {false, 0, d};
}

// Stricter than ==: integer 1 and real 1.0 differ, and so do 0.0 and -0.0, because reals are
// compared by their bytes. NaN is the one exception, where any NaN matches any other whatever its
// sign or payload.
bool same(const Value& a, const Value& b) {
    if (a.integer != b.integer)
        return false;
    if (a.integer)
        return a.i == b.i;
    if (std::isnan(a.d) || std::isnan(b.d))
        return std::isnan(a.d) && std::isnan(b.d);
    return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
}

// Writes reals as hexadecimal floating point, so that two values that differ only in the last bit
// also look different in a failure message.
std::string describe(const Value& v) {
    char text[64];
    if (v.integer)
        std::snprintf(text, sizeof text, "int %lld", static_cast<long long>(v.i));
    else
        std::snprintf(text, sizeof text, "real %a", v.d);
    return text;
}

struct ModelRow {
    // A fixed row refuses writes, so this flag decides what a set must end with, and it must agree
    // with is_fixed() of the real row.
    bool fixed;
    std::vector<Value> values;
};
using Model = std::vector<ModelRow>;

// How an operation ended: with a value, or with one of the errors Matrix may raise.
enum class Ending { value, out_of_range, overflow, division_by_zero, fixed_row_write };

const char* name(Ending e) {
    switch (e) {
        case Ending::value:
            return "a value";
        case Ending::out_of_range:
            return "std::out_of_range";
        case Ending::overflow:
            return "std::overflow_error";
        case Ending::division_by_zero:
            return "DivisionByZero";
        case Ending::fixed_row_write:
            return "FixedRowWrite";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new ending lacks its text.
    return "?";
}

// Thrown by the model's own arithmetic; carries the error Matrix must raise in the same place.
struct ModelError {
    Ending ending;
};

// Two integers stay an integer, or throw when the sum leaves int64; one real operand makes the
// result real. So the largest int64 plus integer 1 is an overflow, while plus real 1.0 it is
// 9223372036854775808.0.
Value add(const Value& a, const Value& b) {
    if (a.integer && b.integer) {
        std::int64_t r;
        // The builtin reports the overflow instead of running into undefined signed arithmetic, so
        // the check is valid for every pair of operands.
        if (__builtin_add_overflow(a.i, b.i, &r))
            throw ModelError{Ending::overflow};
        return integer(r);
    }
    return real(a.real() + b.real());
}

// Follows the same kind rule as add. For integers 3037000499 squared is 9223372030926249001 and
// fits, while 3037000500 squared is 9223372037000250000 and throws.
Value multiply(const Value& a, const Value& b) {
    if (a.integer && b.integer) {
        std::int64_t r;
        if (__builtin_mul_overflow(a.i, b.i, &r))
            throw ModelError{Ending::overflow};
        return integer(r);
    }
    return real(a.real() * b.real());
}

// A Python-style index: negative counts from the end.
std::optional<std::size_t> resolve(long index, std::size_t size) {
    // The size becomes signed so that it can be negated and compared with a negative index. With
    // size 3, index -1 gives 2 and -3 gives 0, while -4 and 3 give nothing.
    const long length = static_cast<long>(size);
    if (index >= 0)
        return index < length ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt;
    // The sum is formed only once the index is known to be at least -length, so even the lowest
    // long cannot overflow it.
    return index >= -length ? std::optional<std::size_t>(static_cast<std::size_t>(length + index)) : std::nullopt;
}

// Wraps the result of every modelled arithmetic operation: the rows come out as list rows even
// when the operands had fixed ones.
Model list_rows(const std::vector<std::vector<Value>>& rows) {
    Model model;
    for (const auto& values : rows)
        model.push_back({false, values});
    return model;
}

// Ragged shapes are cut, not refused. The result is as wide as the shortest right row, and each
// sum stops at the shorter of the left row and the right row count. A left row of 3 values against
// right rows of 2 and 4 values gives 2 columns of 2 terms each. An empty right operand gives one
// empty row per left row.
Model model_product(const Model& left, const Model& right) {
    std::size_t columns = 0;
    if (!right.empty()) {
        columns = right[0].values.size();
        for (const ModelRow& row : right)
            columns = std::min(columns, row.values.size());
    }
    std::vector<std::vector<Value>> rows;
    for (const ModelRow& row : left) {
        const std::size_t terms = std::min(row.values.size(), right.size());
        std::vector<Value> values;
        for (std::size_t k = 0; k < columns; ++k) {
            // Starting from integer 0 fixes two edge cases: an empty left row gives integer 0
            // rather than a real, and a lone -0.0 term comes out as 0.0, which same() tells apart.
            Value sum = integer(0);
            // Terms are added from left to right, and the order matters: it decides how reals
            // round, and an integer sum that overflows midway fails even if a later term would
            // bring it back into range.
            for (std::size_t t = 0; t < terms; ++t)
                sum = add(sum, multiply(row.values[t], right[t].values[k]));
            values.push_back(sum);
        }
        rows.push_back(values);
    }
    return list_rows(rows);
}

// Rows and elements without a partner are dropped: 3 rows plus 2 rows give 2, and a row of 4 plus
// a row of 1 gives a single element.
Model model_sum(const Model& left, const Model& right) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        std::vector<Value> values;
        const std::size_t n = std::min(left[i].values.size(), right[i].values.size());
        for (std::size_t j = 0; j < n; ++j)
            values.push_back(add(left[i].values[j], right[i].values[j]));
        rows.push_back(values);
    }
    return list_rows(rows);
}

Model model_quotient(const Model& matrix, const Value& divisor) {
    std::vector<std::vector<Value>> rows;
    for (const ModelRow& row : matrix) {
        std::vector<Value> values;
        for (const Value& v : row.values) {
            // Tested per element, so a matrix without elements divided by zero gives a value and
            // no error. Integer 0, 0.0 and -0.0 all count as zero; NaN does not.
            if (divisor.real() == 0.0)
                throw ModelError{Ending::division_by_zero};
            // Always real, even when the division comes out even: integer 4 by integer 2 is 2.0.
            values.push_back(real(v.real() / divisor.real()));
        }
        rows.push_back(values);
    }
    return list_rows(rows);
}

// Gauss-Jordan on the diagonal, step by step as documented. Every element that takes part meets
// the real reciprocal in the first pass, so the elimination runs on doubles from the start;
// reading past the end of a short row is the index error.
Model model_inverse(const Model& matrix) {
    // The row count alone sets the size. Elements past column n in a longer row are never read,
    // and a short row raises its error only when the elimination gets to the gap.
    const std::size_t n = matrix.size();
    std::vector<std::vector<double>> w;
    for (const ModelRow& row : matrix) {
        std::vector<double> values;
        for (const Value& v : row.values)
            values.push_back(v.real());
        w.push_back(values);
    }
    std::vector<std::vector<double>> v(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        v[i][i] = 1.0;
    // Every read of the working copy goes through this check, so the error that comes first in the
    // elimination wins. Rows [0, 1] and [5] end with the zero pivot, rows [1, 2] and [3] with the
    // index error.
    const auto read = [&](std::size_t r, std::size_t j) {
        if (j >= w[r].size())
            throw ModelError{Ending::out_of_range};
        return w[r][j];
    };
    for (std::size_t p = 0; p < n; ++p) {
        const double q = read(p, p);
        // Rows are never swapped to find a better pivot, so [[0, 1], [1, 0]] ends in division by
        // zero although it has an inverse.
        if (q == 0.0)
            throw ModelError{Ending::division_by_zero};
        // The reciprocal is taken once and multiplied in. Dividing each element by q instead can
        // round differently, and the comparison is on exact bits.
        const double fd = 1.0 / q;
        for (std::size_t j = 0; j < n; ++j) {
            w[p][j] = read(p, j) * fd;
            v[p][j] = v[p][j] * fd;
        }
        // Clears the pivot column in the rows above as well as below, so no back substitution is
        // needed once the last pivot is done.
        for (std::size_t r = 0; r < n; ++r) {
            if (r == p)
                continue;
            // Copied before the inner loop, which overwrites w[r][p] when j reaches p; the columns
            // after it still need the old factor.
            const double cr = read(r, p);
            for (std::size_t j = 0; j < n; ++j) {
                w[r][j] = read(r, j) - cr * w[p][j];
                v[r][j] = v[r][j] - cr * v[p][j];
            }
        }
    }
    std::vector<std::vector<Value>> rows;
    // By now the same row steps that reduced w have turned the identity in v into the inverse. For
    // [[2]], fd is 0.5, so w becomes 1.0 and v becomes 0.5. With no rows the result is empty.
    for (const auto& row : v) {
        std::vector<Value> values;
        for (const double d : row)
            values.push_back(real(d));
        rows.push_back(values);
    }
    return list_rows(rows);
}

// ---- Comparing Matrix with the model ---------------------------------------------------------

Value observe(const Number& n) {
    // Asks for the kind first, so each accessor is used only on a number of its own kind and the
    // kind itself becomes part of the comparison.
    return n.is_integer() ? integer(n.integer()) : real(n.real());
}

Number number(const Value& v) {
    return v.integer ? Number(v.i) : Number(v.d);
}

// The first place where `matrix` differs from `model`, described; nothing when they agree.
std::optional<std::string> difference(const Matrix& matrix, const Model& model) {
    // Must come before the loop, which indexes the model by row without a bounds check; the length
    // test on each row does the same for its elements.
    if (matrix.size() != model.size())
        return std::to_string(matrix.size()) + " rows, expected " + std::to_string(model.size());
    std::size_t r = 0;
    for (const Row& row : matrix) {
        const ModelRow& expected = model[r];
        if (row.is_fixed() != expected.fixed || row.size() != expected.values.size())
            return "row " + std::to_string(r) + " has the wrong kind or length";
        std::size_t j = 0;
        for (const Number& n : row) {
            if (!same(observe(n), expected.values[j]))
                return "element (" + std::to_string(r) + ", " + std::to_string(j) + ") is " + describe(observe(n)) +
                       ", expected " + describe(expected.values[j]);
            ++j;
        }
        ++r;
    }
    return std::nullopt;
}

// Reads a text form back independently of the code that wrote it: brackets and parentheses,
// ", " separators, integers as plain decimal digits and reals as anything strtod reads exactly.
Model parse_text(const std::string& text) {
    // The offset of the next unread character. It moves only over text already matched, so it
    // never passes the end of the string.
    std::size_t at = 0;
    const auto expect = [&](const char* token) {
        const std::size_t n = std::strlen(token);
        // compare() clips its range at the end of the text, so a token cut short counts as a
        // mismatch.
        if (text.compare(at, n, token) != 0)
            fail("text " + text + ": expected \"" + token + "\" at offset " + std::to_string(at));
        at += n;
    };
    Model model;
    expect("[");
    while (at < text.size() && text[at] != ']') {
        // A separator commits the parser to another row: after ", " the next character must open
        // one, so a trailing comma fails.
        if (!model.empty())
            expect(", ");
        if (at >= text.size() || (text[at] != '(' && text[at] != '['))
            fail("text " + text + ": no row at offset " + std::to_string(at));
        ModelRow row{text[at] == '(', {}};
        // The opening character sets both the row kind and the only closer accepted, so "(1, 2]"
        // fails.
        const char close = row.fixed ? ')' : ']';
        ++at;
        while (at < text.size() && text[at] != close) {
            if (!row.values.empty())
                expect(", ");
            // Stops at either closer, not just the matching one. If none follows, the token takes
            // the rest of the text and the expect() after the loop fails.
            const std::size_t end = text.find_first_of(",)]", at);
            const std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // The kind is read from the spelling alone: "1" is an integer and "1.0" a real, so a
            // real written without a point, exponent or letter would read back as the wrong kind.
            const bool digits = !token.empty() && token.find_first_not_of("-0123456789") == std::string::npos;
            if (digits) {
                // strtoll sets errno when the number is out of range but does not clear it on
                // success, so an old value would look like a failure.
                errno = 0;
                const long long i = std::strtoll(token.c_str(), nullptr, 10);
                // Writing the number out again rejects spellings that strtoll accepts: "007", "-0"
                // and a lone "-", which parses as 0.
                if (errno != 0 || std::to_string(i) != token)
                    fail("text " + text + ": integer " + token + " is not canonical");
                row.values.push_back(integer(i));
            } else {
                char* stop = nullptr;
                const double d = std::strtod(token.c_str(), &stop);
                // The empty token needs its own test, because strtod stops at the start of an
                // empty string, which is also its end. It also guarantees that each pass of the
                // loop moves forward.
                if (token.empty() || stop != token.c_str() + token.size())
                    fail("text " + text + ": " + token + " is no number");
                row.values.push_back(real(d));
            }
            at += token.size();
        }
        expect(row.fixed ? ")" : "]");
        model.push_back(row);
    }
    expect("]");
    if (at != text.size())
        fail("text " + text + ": trailing characters");
    return model;
}

// ---- Making operands from the input ----------------------------------------------------------

Value make_value(FuzzedDataProvider& in) {
    // Integers at the edges of overflow and of exact conversion to double. For instance -(2^62)
    // times 2 is exactly the lowest int64, while times -2 it is one past the highest.
    static const std::int64_t large[] = {
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        3037000499,  // the largest square that fits
        3037000500,
        (std::int64_t{1} << 53) + 1,
        -(std::int64_t{1} << 62),
    };
    // Reals that random bits would seldom hit: both zeros, infinities, NaNs, and the smallest and
    // largest magnitudes.
    static const double special[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        3.0,
        0.1,
        1e16,
        1e-5,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
    };
    // When the input runs out, FuzzedDataProvider returns the low end of each range, so every
    // further value is integer -3.
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return integer(in.ConsumeIntegralInRange<std::int64_t>(-3, 3));
        case 1:
            return integer(in.ConsumeIntegral<std::int64_t>());
        case 2:
            return integer(large[in.ConsumeIntegralInRange<std::size_t>(0, std::size(large) - 1)]);
        case 3:
            return real(special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)]);
        case 4: {
            const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
            double d;
            // Copying the bits reaches every double, including subnormals and NaNs with any
            // payload.
            std::memcpy(&d, &bits, sizeof d);
            return real(d);
        }
        default:
            // Small whole reals mix with the small integers of case 0, so that kinds meet within
            // one sum and exact cancellation or a zero pivot is likely.
            return real(static_cast<double>(in.ConsumeIntegralInRange(-3, 3)));
    }
}

// 0 to 4 rows, square or ragged, each a fixed or a list row.
Model make_model(FuzzedDataProvider& in) {
    // The order and ranges of these draws define what the input bytes mean; changing them gives
    // every saved corpus input a different meaning.
    const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(0, 4);
    const bool square = in.ConsumeBool();
    Model model;
    for (std::size_t r = 0; r < rows; ++r) {
        ModelRow row{in.ConsumeBool(), {}};
        // A square matrix takes its row length from the row count and draws none, which lets the
        // inverse get past the index error often enough to be tested.
        const std::size_t length = square ? rows : in.ConsumeIntegralInRange<std::size_t>(0, 4);
        for (std::size_t j = 0; j < length; ++j)
            row.values.push_back(make_value(in));
        model.push_back(row);
    }
    return model;
}

Matrix build(const Model& model) {
    std::vector<Row> rows;
    for (const ModelRow& row : model) {
        std::vector<Number> values;
        for (const Value& v : row.values)
            values.push_back(number(v));
        rows.push_back(row.fixed ? Row::fixed(values) : Row::list(values));
    }
    return Matrix(rows);
}

long make_index(FuzzedDataProvider& in) {
    // Half the draws stay just around the valid indices of sizes up to 4, on both sides; the other
    // half cover the whole range of long, down to its lowest value.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<long>(-6, 6) : in.ConsumeIntegral<long>();
}

// ---- Running one operation -------------------------------------------------------------------

// Runs `operation` and tells how it ended; an error that Matrix does not document is a fault.
template <typename Operation>
Ending run(const char* what, Operation operation) {
    // Handlers are tried in order, so Matrix's own two errors stand before the std ones: if either
    // derives from one of those, the broader handler would otherwise take it.
    try {
        operation();
        return Ending::value;
    } catch (const DivisionByZero& e) {
        if (std::string(e.what()) != "float division by zero")
            fail(std::string(what) + ": DivisionByZero says \"" + e.what() + "\"");
        return Ending::division_by_zero;
    } catch (const FixedRowWrite&) {
        return Ending::fixed_row_write;
    } catch (const std::out_of_range&) {
        return Ending::out_of_range;
    } catch (const std::overflow_error&) {
        return Ending::overflow;
    } catch (const std::exception& e) {
        fail(std::string(what) + ": undocumented error: " + e.what());
    }
}

template <typename ModelOperation>
Ending predict(ModelOperation operation) {
    // The counterpart of run() for the model. Only ModelError counts as a prediction; anything
    // else escapes and ends the fuzzer.
    try {
        operation();
        return Ending::value;
    } catch (const ModelError& e) {
        return e.ending;
    }
}

void expect_ending(const char* what, Ending got, Ending expected) {
    if (got != expected)
        fail(std::string(what) + " ended with " + name(got) + ", expected " + name(expected));
}

struct Slot {
    // Between steps the two members describe the same matrix. Whatever changes one must change the
    // other, and the end of each step compares them in every slot.
    Matrix matrix;
    Model model;
};

constexpr std::size_t slot_count = 3;

// An operation that makes a new matrix from the operands written `left` and `right` (empty when
// there is none): it must end as the model says and match the model's result. The caller checks
// the operands, then puts the result in a slot, so that later steps work on list rows and reals
// too.
template <typename Compute, typename ModelCompute>
std::optional<Slot> arithmetic(const char* what, const std::string& left, const std::string& right, Compute compute,
                               ModelCompute model_compute) {
    // A lambda, so that the message is put together only on failure. The operand texts were taken
    // before the operation ran and show what it was given.
    const auto operation = [&] { return std::string(what) + " of " + left + (right.empty() ? "" : ", " + right); };
    Matrix result;
    const Ending got = run(what, [&] { result = compute(); });
    Model expected;
    const Ending wanted = predict([&] { expected = model_compute(); });
    // The endings are compared before the results, because after an error both results are still
    // empty and would agree for no reason.
    if (got != wanted)
        fail(operation() + " ended with " + name(got) + ", expected " + name(wanted));
    // Both sides failed in the same way, so there is no matrix to hand back and the target slot
    // keeps its old contents.
    if (got != Ending::value)
        return std::nullopt;
    if (const auto d = difference(result, expected))
        fail(operation() + " is " + result.text() + ": " + *d);
    return Slot{result, expected};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<Slot> slots;
    for (std::size_t s = 0; s < slot_count; ++s) {
        Model model = make_model(in);
        slots.push_back({build(model), model});
    }

    // Steps are capped to keep one run short. The last step may start with too few bytes, and its
    // remaining draws then take their lowest values.
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        const int op = in.ConsumeIntegralInRange(0, 8);
        // The three picks may name the same slot, which covers a matrix multiplied by itself or
        // replaced by its own result. The references stay valid because the vector does not grow
        // after the setup above.
        Slot& a = slots[in.ConsumeIntegralInRange<std::size_t>(0, slot_count - 1)];
        Slot& b = slots[in.ConsumeIntegralInRange<std::size_t>(0, slot_count - 1)];
        Slot& into = slots[in.ConsumeIntegralInRange<std::size_t>(0, slot_count - 1)];
        const bool binary = op <= 1;
        const std::string a_before = a.matrix.text();
        const std::string b_before = binary ? b.matrix.text() : std::string();
        std::optional<Slot> made;  // replaces `into` once the operands are checked
        bool written = false;      // a set that succeeded changed `a`

        switch (op) {
            case 0:
                made = arithmetic(
                    "product", a_before, b_before, [&] { return a.matrix * b.matrix; },
                    [&] { return model_product(a.model, b.model); });
                break;
            case 1:
                made = arithmetic(
                    "sum", a_before, b_before, [&] { return a.matrix + b.matrix; },
                    [&] { return model_sum(a.model, b.model); });
                break;
            case 2: {
                const Value divisor = make_value(in);
                made = arithmetic(
                    "quotient", a_before, describe(divisor), [&] { return a.matrix / number(divisor); },
                    [&] { return model_quotient(a.model, divisor); });
                break;
            }
            case 3: {
                made = arithmetic(
                    "inverse", a_before, "", [&] { return ~a.matrix; }, [&] { return model_inverse(a.model); });
                if (!made)
                    break;
                const std::size_t n = a.matrix.size();
                // States the shape and kind of an inverse directly, without relying on
                // model_inverse; a single flag gathers the checks over all rows and elements.
                bool square = made->matrix.size() == n;
                for (const Row& row : made->matrix) {
                    square = square && !row.is_fixed() && row.size() == n;
                    for (const Number& element : row)
                        square = square && !element.is_integer();
                }
                if (!square)
                    fail("the inverse of " + a_before + " is not n list rows of n reals: " + made->matrix.text());
                break;
            }
            case 4: {
                // Braces evaluate their elements from left to right, so the two draws come in the
                // same order with every compiler and a saved input replays alike.
                const Position position{make_index(in), make_index(in)};
                Value value{};
                const Ending got = run("at", [&] { value = observe(a.matrix.at(position)); });
                std::optional<Value> expected;
                // The column is resolved against the length of the chosen row, since rows may
                // differ, and only after the row index has proved valid.
                if (const auto r = resolve(position.row, a.model.size()))
                    if (const auto c = resolve(position.column, a.model[*r].values.size()))
                        expected = a.model[*r].values[*c];
                expect_ending("at", got, expected ? Ending::value : Ending::out_of_range);
                if (expected && !same(value, *expected))
                    fail("at gave " + describe(value) + ", expected " + describe(*expected));
                break;
            }
            case 5: {
                const Position position{make_index(in), make_index(in)};
                const Value value = make_value(in);
                const auto r = resolve(position.row, a.model.size());
                std::optional<std::size_t> c;
                Ending expected = Ending::out_of_range;
                if (r) {
                    c = resolve(position.column, a.model[*r].values.size());
                    // The order of errors when several apply: a bad row index comes first, then a
                    // fixed row, then a bad column. Writing to column 9 of a fixed row of 2 is
                    // therefore a FixedRowWrite.
                    expected = a.model[*r].fixed ? Ending::fixed_row_write : c ? Ending::value : Ending::out_of_range;
                }
                // Taken before the write and read after it, so set() must change the row in place
                // rather than put a new one in its stead. The row index is already resolved, so
                // this access is in range.
                const Row* held = r ? &a.matrix[static_cast<long>(*r)] : nullptr;
                expect_ending("set", run("set", [&] { a.matrix.set(position, number(value)); }), expected);
                if (expected != Ending::value)
                    break;
                // The model follows only after the write succeeded; a refused set must leave both
                // sides as they were.
                a.model[*r].values[*c] = value;
                written = true;
                if (!same(observe((*held)[static_cast<long>(*c)]), value))
                    fail("set is not seen through the row read before it");
                break;
            }
            case 6: {
                const std::vector<Number> flat = a.matrix.flatten();
                std::vector<Value> expected;
                // Elements come row after row, each keeping its kind, whether the row is fixed or
                // a list; empty rows add nothing.
                for (const ModelRow& row : a.model)
                    expected.insert(expected.end(), row.values.begin(), row.values.end());
                if (flat.size() != expected.size())
                    fail("flatten of " + a_before + " has " + std::to_string(flat.size()) + " elements");
                for (std::size_t i = 0; i < flat.size(); ++i)
                    if (!same(observe(flat[i]), expected[i]))
                        fail("flatten of " + a_before + ": element " + std::to_string(i) + " is " +
                             describe(observe(flat[i])));
                break;
            }
            case 7:
                // Compared with the model rather than with the text, so row kinds, element kinds
                // and bits must all survive the round trip; a NaN need only come back as some NaN.
                if (const auto d = difference(build(parse_text(a_before)), a.model))
                    fail("text " + a_before + " reads back wrong: " + *d);
                break;
            default:
                // The model is drawn first and the matrix built from the copy in the slot, so both
                // start out equal. This brings fixed rows back after results have filled slots
                // with list rows.
                made = Slot{Matrix(), make_model(in)};
                made->matrix = build(made->model);
                break;
        }

        // No operation changes its operands, and a set changes only its element (the model
        // holds the new value, and the comparison covers every slot).
        if (!written && a.matrix.text() != a_before)
            fail("an operation changed its operand from " + a_before + " to " + a.matrix.text());
        if (binary && b.matrix.text() != b_before)
            fail("an operation changed its right operand from " + b_before + " to " + b.matrix.text());
        // Runs before the result is stored, so the target slot is still checked with its old
        // matrix against its old model.
        for (const Slot& slot : slots)
            if (const auto d = difference(slot.matrix, slot.model))
                fail("an operation changed " + slot.matrix.text() + ": " + *d);
        // Comes last because the target may be one of the operands; storing the result earlier
        // would make the checks above see a changed operand.
        if (made)
            into = std::move(*made);
    }
    return 0;
}
