#pragma once
// Locale-free number texts. GTK sets the process locale from the environment, so nothing here
// may go through printf or iostreams: std::to_chars is exact and ignores the locale.

#include <cstdint>
#include <string>

namespace ostrevan {

// Decimal digits, with a minus sign when negative.
std::string integer_text(std::int64_t value);

// The shortest text that reads back as the same double. Positional with at least one decimal
// for 1e-4 <= |v| < 1e16 (2160.0, 0.0001), otherwise exponent form with at least two exponent
// digits (1e-05, 1e+16); 0.0, -0.0, inf, -inf and nan.
std::string shortest_text(double value);

// The decimal with exactly `decimals` digits after the point nearest to the exact value of the
// double, ties to even, as "%.Nf" writes it in the C locale: -0.0000000000 for a negative value
// that rounds to zero, inf, -inf, and nan whatever the sign bit of the nan.
std::string fixed_text(double value, int decimals);

}  // namespace ostrevan
