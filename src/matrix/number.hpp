#pragma once
// A matrix element. The calibration keeps integers (the constant ones of a touch matrix) apart
// from doubles because the kind shows in the printed target matrix: 1 against 1.0.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ostrevan {

// Raised by every division by zero, integer or real; the message is the one users see for a
// touch matrix that cannot be inverted.
class DivisionByZero : public std::domain_error {
public:
    DivisionByZero() : std::domain_error("float division by zero") {}
};

class Number {
public:
    // Separate int and int64 constructors so that the literals 1 and 1.0 pick a kind without
    // ambiguity.
    Number(int value) : integer_(value), is_integer_(true) {}
    Number(std::int64_t value) : integer_(value), is_integer_(true) {}
    Number(double value) : real_(value), is_integer_(false) {}

    bool is_integer() const { return is_integer_; }
    // The value as a double; an integer is converted (rounded to nearest) first.
    double real() const { return is_integer_ ? static_cast<double>(integer_) : real_; }
    // Throws std::logic_error for a real: silently truncating would hide a kind mix-up.
    std::int64_t integer() const;
    std::string text() const;

    // Same kind and same value; reals compare as doubles, so 0.0 == -0.0 and nan != nan.
    friend bool operator==(const Number& a, const Number& b) {
        if (a.is_integer_ != b.is_integer_)
            return false;
        return a.is_integer_ ? a.integer_ == b.integer_ : a.real_ == b.real_;
    }
    friend bool operator!=(const Number& a, const Number& b) { return !(a == b); }

private:
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    bool is_integer_;
};

// Two integers give an exact integer (std::overflow_error rather than a wrapped value); a real
// on either side makes it one double operation.
Number operator+(const Number& a, const Number& b);
Number operator-(const Number& a, const Number& b);
Number operator*(const Number& a, const Number& b);
// Always a true division giving a real, also for two integers (4 / 2 is 2.0); a zero divisor
// of either kind throws DivisionByZero.
Number operator/(const Number& a, const Number& b);

}  // namespace ostrevan
