// Holds the locale-free number texts to the C library: the shortest text of a double reads back
// with strtod to the same bits, has the positional or exponent shape its magnitude calls for and
// no more significant digits than the shortest "%.*e" that reads back; the fixed texts equal
// snprintf's "%.Nf". The input is a decimal count for one extra fixed text, then up to four
// doubles as raw bits, eight bytes each.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "matrix/number_text.hpp"

namespace {

[[noreturn]] void fail(double value, const std::string& what) {
    std::fprintf(stderr, "fuzz_number_text: %a (%.17g): %s\n", value, value, what.c_str());
    std::abort();
}

bool digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The digits of the mantissa without leading and trailing zeros.
std::size_t significant_digits(const std::string& text) {
    std::string mantissa;
    for (const char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9')
            mantissa += c;
    const std::size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return mantissa.find_last_not_of('0') - first + 1;
}

// The fewest significant digits with which printf's correctly rounded "%.*e" reads back. The
// shortest text may do better only where the rounding interval is lopsided, never worse.
int printf_digits(double value) {
    for (int precision = 0; precision < 17; ++precision) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", precision, value);
        if (std::strtod(text, nullptr) == value)
            return precision + 1;
    }
    return 17;
}

void check_shortest(double value) {
    const std::string text = ostrevan::shortest_text(value);
    if (std::isnan(value)) {
        if (text != "nan")
            fail(value, "shortest text " + text + ", expected nan");
        return;
    }
    if (std::isinf(value)) {
        if (text != (value < 0 ? "-inf" : "inf"))
            fail(value, "shortest text " + text);
        return;
    }

    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::memcmp(&back, &value, sizeof value) != 0)
        fail(value, "shortest text " + text + " reads back as " + std::to_string(back));

    const std::size_t start = text[0] == '-' ? 1 : 0;
    if ((start == 1) != std::signbit(value))
        fail(value, "shortest text " + text + " has the wrong sign");
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        // Positional: an integer part without leading zeros, a point, at least one decimal, and
        // no trailing zero but the one of ".0".
        const std::size_t point = text.find('.');
        const bool shaped = point != std::string::npos && digits(text, start, point) &&
                            digits(text, point + 1, text.size()) && (text[start] != '0' || point == start + 1) &&
                            (text.back() != '0' || point + 2 == text.size());
        if (!shaped)
            fail(value, "shortest text " + text + " is not positional");
    } else {
        // Exponent form: one digit, then a point and more digits only when there are several,
        // then e, a sign and two or three exponent digits without a needless leading zero.
        const std::size_t e = text.find('e');
        const bool one_digit = e == start + 1 && digits(text, start, e);
        const bool several = e != std::string::npos && e > start + 2 && text[start + 1] == '.' &&
                             digits(text, start, start + 1) && digits(text, start + 2, e) && text[e - 1] != '0';
        const bool mantissa = (one_digit || several) && text[start] != '0';
        const std::size_t exponent_digits = e == std::string::npos ? 0 : text.size() - e - 2;
        const bool exponent = e != std::string::npos && e + 1 < text.size() &&
                              (text[e + 1] == '+' || text[e + 1] == '-') && digits(text, e + 2, text.size()) &&
                              exponent_digits >= 2 && (exponent_digits == 2 || text[e + 2] != '0');
        if (!mantissa || !exponent)
            fail(value, "shortest text " + text + " is not in exponent form");
    }
    if (magnitude != 0.0 && significant_digits(text) > static_cast<std::size_t>(printf_digits(value)))
        fail(value, "shortest text " + text + " is longer than needed");
}

void check_fixed(double value, int decimals) {
    const std::string text = ostrevan::fixed_text(value, decimals);
    char expected[512];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    if (std::isnan(value) ? text != "nan" : text != expected)
        fail(value, "fixed text with " + std::to_string(decimals) + " decimals is " + text + ", expected " +
                        (std::isnan(value) ? "nan" : expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int decimals = data[0] % 101;
    for (std::size_t at = 1; at < std::min<std::size_t>(size, 1 + 4 * sizeof(double)); at += sizeof(double)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + at, std::min(sizeof bits, size - at));
        double value;
        std::memcpy(&value, &bits, sizeof value);
        check_shortest(value);
        check_fixed(value, 2);
        check_fixed(value, 10);
        check_fixed(value, decimals);
    }
    return 0;
}
