/*
 * Arithmetic that picks integer or double by the kinds of its operands. Two integers go through
 * checked 64-bit builtins; otherwise both sides pass through real(), so an integer beyond 2^53 may
 * be rounded before the operation. Division skips the integer path altogether.
 */
#include "matrix/number.hpp"

#include "matrix/number_text.hpp"

namespace ostrevan {

std::int64_t Number::integer() const {
    if (!is_integer_)
        throw std::logic_error("integer() called on the real " + shortest_text(real_));
    return integer_;
}

std::string Number::text() const {
    return is_integer_ ? integer_text(integer_) : shortest_text(real_);
}

namespace {

// Integer results must stay exact; signed overflow would be undefined behaviour, so report it.
[[noreturn]] void overflow(const char* operation) {
    throw std::overflow_error(std::string("integer overflow in ") + operation);
}

}  // namespace

Number operator+(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) {
        std::int64_t r;
        // The builtin returns true when the exact result does not fit, and overflow() never
        // returns, so r is used only when exact.
        if (__builtin_add_overflow(a.integer(), b.integer(), &r))
            overflow("addition");
        // The type of r selects the integer constructor of Number; the double returned below
        // selects the real one.
        return r;
    }
    return a.real() + b.real();
}

Number operator-(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) {
        std::int64_t r;
        if (__builtin_sub_overflow(a.integer(), b.integer(), &r))
            overflow("subtraction");
        return r;
    }
    return a.real() - b.real();
}

Number operator*(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) {
        std::int64_t r;
        if (__builtin_mul_overflow(a.integer(), b.integer(), &r))
            overflow("multiplication");
        return r;
    }
    return a.real() * b.real();
}

Number operator/(const Number& a, const Number& b) {
    // Tested on the value, so the integer 0, 0.0 and -0.0 all count as zero.
    if (b.real() == 0.0)
        throw DivisionByZero();
    // Both sides are converted before dividing, so 1 / 2 gives 0.5, not 0.
    return a.real() / b.real();
}

}  // namespace ostrevan
