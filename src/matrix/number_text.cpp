/*
 * Number formatting on std::to_chars with fixed stack buffers. The double formatters handle nan
 * themselves, then pass the chosen notation to to_text, which turns a failed conversion into
 * std::length_error.
 */
#include "matrix/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace ostrevan {
namespace {

// Large enough for any double in fixed notation with up to 100 decimals (309 integer digits).
using CharBuffer = std::array<char, 512>;

// With a notation alone to_chars writes the shortest round-trip digits; an added precision fixes
// the count of decimals.
template <typename... Format>
std::string to_text(double value, Format... format) {
    CharBuffer buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    if (error != std::errc{}) {
        throw std::length_error("number text does not fit its buffer");
    }
    return std::string(buffer.data(), end);
}

}  // namespace

std::string integer_text(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the result needs no error
    // check.
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string shortest_text(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    const double magnitude = std::fabs(value);
    // Zero is excluded because it lies below 1e-4 and would otherwise get an exponent.
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        // to_chars writes the exponent with at least two digits, as wanted.
        return to_text(value, std::chars_format::scientific);
    }
    std::string text = to_text(value, std::chars_format::fixed);
    // Fixed notation writes 2160.0 as "2160"; the suffix keeps it distinct from the integer's
    // text.
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fixed_text(double value, int decimals) {
    if (std::isnan(value)) {
        return "nan";
    }
    // At 100 decimals the longest text is 1 + 309 + 1 + 100 = 411 characters, within the 512 of
    // CharBuffer.
    if (decimals < 0 || decimals > 100) {
        throw std::invalid_argument("fixed_text: decimals must lie in 0..100");
    }
    return to_text(value, std::chars_format::fixed, decimals);
}

}  // namespace ostrevan
